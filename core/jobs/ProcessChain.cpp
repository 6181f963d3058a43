#include "ProcessChain.h"

#include "RequestLimits.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <cstring>

namespace {

// Up to this much of a program's error output is kept for the message.
constexpr qsizetype kErrorOutputKept = 4096;

QString firstLine(const QByteArray& output)
{
    const QString text = QString::fromUtf8(output).trimmed();
    return text.left(text.indexOf(QLatin1Char('\n'))).trimmed();
}

QString signalText(int signal)
{
    const char* abbreviation = sigabbrev_np(signal);
    if (!abbreviation)
        return QString::number(signal);
    return QStringLiteral("%1 (SIG%2)").arg(signal).arg(QLatin1String(abbreviation));
}

bool programExists(const QString& program)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !program.isEmpty() && !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace

// One program of the chain. The QProcess goes once its signal has returned,
// since the chain may stop or go inside one.
struct ProcessChain::Process {
    QProcess* process = new QProcess;
    QString program; // as the stage names it
    QByteArray errorOutput;
    bool ended = false;

    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process()
    {
        end();
        process->deleteLater();
    }

    QString name() const { return QFileInfo(program).fileName(); }

    // Why it stopped, as the error box gives it: the first line of its
    // error output, its exit code or the signal that ended it ("lt-proc
    // falló: ...", "cg-proc terminó por la señal 11 (SIGSEGV)").
    Exception failure()
    {
        errorOutput += process->readAllStandardError().left(kErrorOutputKept - errorOutput.size());
        const QString line = firstLine(errorOutput);
        QString text;
        if (process->exitStatus() == QProcess::CrashExit) {
            text = QStringLiteral("%1 terminó por la señal %2").arg(name(), signalText(process->exitCode()));
            if (!line.isEmpty())
                text += QStringLiteral(": ") + line;
        } else if (line.isEmpty()) {
            text = QStringLiteral("%1 falló con el código de salida %2").arg(name()).arg(process->exitCode());
        } else {
            text = QStringLiteral("%1 falló: %2").arg(name(), line);
        }
        return Exception(text, FailureKind::ProgramFailed);
    }

    // Ended and reaped at once, and silent from now on.
    void end()
    {
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(-1);
        }
    }
};

ProcessChain::ProcessChain(const QList<ProcessStage>& stages, const QString& name, QObject* parent)
    : QObject(parent)
    , m_stages(stages)
    , m_name(name)
{
    // The ends that follow from one come within milliseconds; this bounds the
    // wait for those that never come, as when the first to end was at fault.
    m_settle.setSingleShot(true);
    m_settle.setInterval(std::chrono::seconds(1));
    connect(&m_settle, &QTimer::timeout, this, &ProcessChain::judge);
}

ProcessChain::~ProcessChain() { stop(); }

void ProcessChain::checkInstalled(const QList<ProcessStage>& stages)
{
    for (const ProcessStage& stage : stages) {
        if (!programExists(stage.value(0)))
            throw Exception(
                QStringLiteral("No se encuentra el programa %1").arg(stage.value(0)), FailureKind::ProgramMissing);
    }
}

void ProcessChain::start()
{
    if (m_running || !m_processes.empty() || m_stages.isEmpty())
        return;
    m_running = true;
    for (const ProcessStage& stage : std::as_const(m_stages)) {
        auto p = std::make_unique<Process>();
        p->program = stage.value(0);
        p->process->setProgram(p->program);
        p->process->setArguments(stage.mid(1));
        if (!m_processes.empty())
            m_processes.back()->process->setStandardOutputProcess(p->process);
        Process* raw = p.get();
        connect(raw->process, &QProcess::readyReadStandardError, this, [this, raw] {
            raw->errorOutput += raw->process->readAllStandardError().left(kErrorOutputKept - raw->errorOutput.size());
            Q_EMIT errorOutputRead();
        });
        connect(raw->process, &QProcess::finished, this, [this, raw] { processOver(*raw); });
        connect(raw->process, &QProcess::errorOccurred, this, [this, raw](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                failWith(Exception(
                    QStringLiteral("No se pudo ejecutar %1: %2").arg(raw->name(), raw->process->errorString()),
                    FailureKind::ProgramMissing));
        });
        m_processes.push_back(std::move(p));
    }
    connect(m_processes.back()->process, &QProcess::readyReadStandardOutput, this, &ProcessChain::readOutput);
    connect(m_processes.front()->process, &QProcess::bytesWritten, this, &ProcessChain::inputWritten);

    startNext();
}

// Starting a program holds the calling thread until the system has made the
// process, a few milliseconds each: one program a pass of the event loop, so
// that a long chain does not freeze the window. Writes wait in the pipes.
void ProcessChain::startNext()
{
    if (!m_running || m_started >= qsizetype(m_processes.size()))
        return;
    // A program that fails to start ends the chain, and may take its owner's
    // interest in it along.
    const QPointer<ProcessChain> guard(this);
    m_processes[m_started++]->process->start(QIODevice::ReadWrite);
    if (guard && m_running && m_started < qsizetype(m_processes.size()))
        QTimer::singleShot(0, this, &ProcessChain::startNext);
}

void ProcessChain::write(const QByteArray& data)
{
    if (m_running && !m_inputClosed)
        m_processes.front()->process->write(data);
}

void ProcessChain::closeInput()
{
    if (!m_running || m_inputClosed)
        return;
    m_inputClosed = true;
    m_processes.front()->process->closeWriteChannel();
}

void ProcessChain::stop()
{
    m_running = false;
    m_settle.stop();
    for (const auto& p : m_processes)
        p->end();
}

QList<qint64> ProcessChain::processIds() const
{
    QList<qint64> ids;
    for (const auto& p : m_processes) {
        if (p->process->state() == QProcess::Running)
            ids.append(p->process->processId());
    }
    return ids;
}

void ProcessChain::readOutput()
{
    if (!m_running || m_broken)
        return;
    const QByteArray chunk = m_processes.back()->process->readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    // A program that writes without end is stopped at the cap, not when
    // memory runs out.
    if (chunk.size() > m_outputCap - m_output.size()) {
        failWith(Exception(vexa::sizeCapMessage(m_name, m_outputCap), FailureKind::SizeCap));
        return;
    }
    m_output += chunk;
    Q_EMIT outputRead();
}

void ProcessChain::processOver(Process& process)
{
    if (!m_running || process.ended)
        return;
    process.ended = true;
    ++m_ended;
    const bool all = m_ended == qsizetype(m_processes.size());
    if (!m_inputClosed) {
        // Nothing asked it to end. Those after it see the end of their input
        // and end too, one before it may die writing to it, and any of them
        // may be heard of first: the chain is judged once it has settled.
        m_broken = true;
        if (!all) {
            m_settle.start();
            return;
        }
    }
    if (all)
        judge();
}

// Once every program has ended, or the chain has settled after one ended
// too soon: its answer, or the program at fault.
void ProcessChain::judge()
{
    m_settle.stop();
    if (!m_running)
        return;
    if (!m_broken) {
        const QPointer<ProcessChain> guard(this);
        readOutput();
        if (!guard || !m_running)
            return;
        if (Process* at = culprit()) {
            failWith(at->failure());
            return;
        }
        m_running = false;
        Q_EMIT finished();
        return;
    }
    Process* at = culprit();
    for (const auto& p : m_processes) {
        if (!at && p->ended && p->process->exitStatus() == QProcess::NormalExit)
            at = p.get();
    }
    for (const auto& p : m_processes) {
        if (!at && p->ended)
            at = p.get();
    }
    if (at->process->exitStatus() == QProcess::NormalExit && at->process->exitCode() == 0 && at->errorOutput.isEmpty())
        failWith(Exception(QStringLiteral("%1 terminó sin responder").arg(at->name()), FailureKind::ProgramFailed));
    else
        failWith(at->failure());
}

ProcessChain::Process* ProcessChain::culprit() const
{
    // The first that ended with an error code; else the first that died of
    // a signal of its own. One killed for writing to a program that had
    // stopped reading is never at fault: that program is, or nobody.
    for (const auto& p : m_processes) {
        if (p->ended && p->process->exitStatus() == QProcess::NormalExit && p->process->exitCode() != 0)
            return p.get();
    }
    for (const auto& p : m_processes) {
        if (p->ended && p->process->exitStatus() == QProcess::CrashExit && p->process->exitCode() != SIGPIPE)
            return p.get();
    }
    return nullptr;
}

void ProcessChain::failWith(const Exception& failure)
{
    if (!m_running)
        return;
    stop();
    Q_EMIT failed(failure);
}

QString vexa::chainOverdueMessage(const QString& name, std::chrono::milliseconds deadline)
{
    return QStringLiteral("%1 tardó más de %2 segundos en traducir").arg(name, secondsText(deadline));
}
