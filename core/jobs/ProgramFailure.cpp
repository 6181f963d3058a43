/*
 * Builds the Spanish messages about external programs: why one stopped, from its exit status and
 * error output, and why one could not start; it also checks whether a program can be started at
 * all.
 */
#include "ProgramFailure.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstring>

namespace {

QString firstLine(const QByteArray& output)
{
    const QString text = QString::fromUtf8(output).trimmed();
    // With no newline, indexOf gives -1 and left() keeps the whole text.
    return text.left(text.indexOf(QLatin1Char('\n'))).trimmed();
}

QString signalText(int signal)
{
    const char* abbreviation = sigabbrev_np(signal);
    // A signal the C library does not name gives the bare number.
    if (!abbreviation)
        return QString::number(signal);
    return QStringLiteral("%1 (SIG%2)").arg(signal).arg(QLatin1String(abbreviation));
}

} // namespace

QString vexa::programFailure(QProcess& process, const QString& program, QByteArray errorOutput)
{
    // Tops up the kept error output to at most kErrorOutputKept bytes: with 4000 already kept, at
    // most 96 more are read.
    errorOutput += process.readAllStandardError().left(kErrorOutputKept - errorOutput.size());
    const QString name = QFileInfo(program).fileName();
    const QString line = firstLine(errorOutput);
    if (process.exitStatus() == QProcess::CrashExit) {
        const QString text = QStringLiteral("%1 terminó por la señal %2").arg(name, signalText(process.exitCode()));
        return line.isEmpty() ? text : text + QStringLiteral(": ") + line;
    }
    if (line.isEmpty())
        return QStringLiteral("%1 falló con el código de salida %2").arg(name).arg(process.exitCode());
    return QStringLiteral("%1 falló: %2").arg(name, line);
}

bool vexa::programExists(const QString& program)
{
    // A path is checked as it stands; a bare name is looked up in PATH, and an empty name never
    // exists.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !program.isEmpty() && !QStandardPaths::findExecutable(program).isEmpty();
}

QString vexa::programNotStarted(const QString& program, const QProcess& process)
{
    return QStringLiteral("No se pudo ejecutar %1: %2").arg(QFileInfo(program).fileName(), process.errorString());
}
