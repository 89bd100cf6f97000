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

std::function<bool(const RuntimeException&)>& UnhandledExceptionHandler()
{
    static std::function<bool(const RuntimeException&)> handler;
    return handler;
}

int& UnhandledExceptionCount()
{
    static int count = 0;
    return count;
}

} // namespace testsupport

#include <QApplication>

namespace testsupport {

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer)
    : answer_(std::move(answer))
{
    poll_.setInterval(20);
    connect(&poll_, &QTimer::timeout, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            ++answered_;
            answer_(modal);
        }
    });
    poll_.start();
}

} // namespace testsupport
