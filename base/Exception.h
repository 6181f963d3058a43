#pragma once

#include <QString>
#include <stdexcept>

// Failures that end a handler and reach the application's default error box.
// what() carries the exact message as UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message);

    QString message() const;
};

// A text that does not convert, such as a bad escape in a URL.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A failure of data access; some callers swallow exactly these.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A task the person stopped, or that the program ended under it: the handler
// that waited ends quietly, without an error box.
class ECancelled : public Exception {
public:
    ECancelled();
};
