#pragma once
#include <QByteArray>
#include <QString>

namespace testsupport {

// Absolute path of a file in the committed test fixtures folder (tests/fixtures).
QString FixturePath(const QString& name);

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray value_;
};

} // namespace testsupport
