/*
 * Keeps a UTF-8 copy of each message for what(); an IOException(101) with no message reads "File
 * error 101".
 */
#include "platform/Exceptions.h"

RuntimeException::RuntimeException(const QString& message, int errorNumber)
    : message_(message)
    , errorNumber_(errorNumber)
    , what_(message.toUtf8())
{
}

const char* RuntimeException::what() const noexcept
{
    return what_.constData();
}

IOException::IOException(int code, const QString& message)
    : RuntimeException(message.isEmpty() ? QStringLiteral("File error %1").arg(code) : message, code)
{
}
