#include "TestSupport.h"

namespace testsupport {

QString FixturePath(const QString& name)
{
    return QStringLiteral(TAPELOUNET_TEST_FIXTURES "/") + name;
}

EnvGuard::EnvGuard(const char* name)
    : name_(name)
    , had_(qEnvironmentVariableIsSet(name))
    , value_(qgetenv(name))
{
}

EnvGuard::~EnvGuard()
{
    if (had_)
        qputenv(name_, value_);
    else
        qunsetenv(name_);
}

} // namespace testsupport
