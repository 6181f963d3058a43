#pragma once

#include <QString>
#include <stdexcept>

// What went wrong, for the code that decides what to do about a failure;
// the message is for people and says it in their words.
enum class FailureKind {
    Other,
    Cancelled, // the person stopped the task, or the program ended it
    Stall, // nothing came for as long as the limit allows
    Deadline, // the time allowed from the start ran out
    SizeCap, // an answer passed its size cap
    HttpStatus, // an unsuccessful HTTP reply, a redirect included; the code is its status
    Connection, // no connection, or it broke before the answer was whole
    InvalidAddress, // an address that names nothing we can reach, or a protocol we do not speak
    ProtocolRefused, // the server refused the request in its own protocol
    InvalidReply, // an answer that is not what the protocol promises
    ProgramMissing, // a program is not installed or cannot be started
    ProgramFailed, // a program ended with an error or a signal, or stopped answering
};

// Failures that end a handler and reach the application's default error box.
// what() carries the exact message as UTF-8.
class Exception : public std::runtime_error {
public:
    // `code`: the HTTP status of an HttpStatus failure; 0 for the others.
    explicit Exception(const QString& message, FailureKind kind = FailureKind::Other, int code = 0);

    QString message() const;
    FailureKind kind() const { return m_kind; }
    int code() const { return m_code; }

private:
    FailureKind m_kind;
    int m_code;
};

namespace vexa {

// "no se puede leer <path>": a file that cannot be opened or read.
QString unreadableFileMessage(const QString& path);
// "<path> está dañado: <why>"
QString damagedFileMessage(const QString& path, const QString& why);
// What the error box says of a failure that is not one of ours.
QString unexpectedErrorMessage();
// A message put after other words: its first word in lower case unless it
// is a name or a code ("No se encuentra..." -> "no se encuentra...", "HTTP/1.1
// 404" stays).
QString sentenceMiddle(const QString& message);

} // namespace vexa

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
