#pragma once

#include <QByteArray>
#include <QString>

class QProcess;

namespace vexa {

// Why a program of a translation stopped, as the error box gives it: the
// first line of its error output, its exit code or the signal that ended
// it ("lt-proc falló: ...", "cg-proc terminó por la señal 11 (SIGSEGV)").
// Reads what is left of the process's error output.
QString programFailure(QProcess& process, const QString& program, QByteArray errorOutput);

// Whether `program` (a path, or a name looked up in PATH) can be started.
bool programExists(const QString& program);

// "No se pudo ejecutar lt-proc: <the system's reason>"
QString programNotStarted(const QString& program, const QProcess& process);

// Up to this much of a program's error output is kept for the message.
constexpr qsizetype kErrorOutputKept = 4096;

} // namespace vexa
