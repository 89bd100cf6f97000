#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

// The failures of the original framework as C++ exception types. Every one of
// them is a RuntimeException, so a handler can catch them all at once; the
// application's top-level guard turns any other exception into one as well.
class RuntimeException : public std::exception {
public:
    explicit RuntimeException(const QString& message = {}, int errorNumber = 0);

    // What went wrong, for people (may be empty).
    QString Message() const { return message_; }
    // A number that tells the failure apart (a file-error code for an
    // IOException); 0 when there is none.
    int ErrorNumber() const { return errorNumber_; }

    const char* what() const noexcept override;

private:
    QString message_;
    int errorNumber_ = 0;
    QByteArray what_; // UTF-8 copy of message_, kept for what()
};

// An object was needed and there was none.
class NilObjectException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

// A file operation failed. ErrorNumber() gives the file-error code:
// 100 destination missing, 101 not found, 102 access denied, 103 out of
// memory, 104 in use, 105 bad name or already exists, else the system's own
// error number.
class IOException : public RuntimeException {
public:
    explicit IOException(int code, const QString& message = {});
};

class KeyNotFoundException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

class OutOfBoundsException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

class TypeMismatchException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

class UnsupportedOperationException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};
