#pragma once
#include <QString>

namespace testsupport {

// Absolute path of a file in the committed test fixtures folder (tests/fixtures).
QString FixturePath(const QString& name);

} // namespace testsupport
