#include "TestSupport.h"

namespace testsupport {

QString FixturePath(const QString& name)
{
    return QStringLiteral(TAPELOUNET_TEST_FIXTURES "/") + name;
}

} // namespace testsupport
