#include "WarmPipeline.h"

#include "Exception.h"
#include "ProgramFailure.h"

#include <QFileInfo>
#include <QProcess>
#include <csignal>

struct WarmPipeline::Process {
    QProcess* process = nullptr; // the pipeline's child until replaced
    QString program; // as the mode names it
    QByteArray errorOutput;
    bool finished = false;
};

struct WarmPipeline::Part {
    bool warm = false;
    QList<ProcessStage> stages;
    std::vector<std::unique_ptr<Process>> processes;
    QByteArray output;
    qsizetype finished = 0;
    bool fed = false;
};

namespace {

// Ends and reaps a process; the object goes later, as it may be in one of
// its own signals.
void endProcess(QProcess* process)
{
    process->disconnect();
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(-1);
    }
    process->deleteLater();
}

} // namespace

WarmPipeline::WarmPipeline(const QList<ChainPart>& plan, bool spares, QObject* parent)
    : QObject(parent)
    , m_plan(plan)
    , m_spares(spares)
{
}

WarmPipeline::~WarmPipeline() { stop(); }

void WarmPipeline::start()
{
    if (m_running || !m_parts.empty())
        return;
    for (const ChainPart& part : std::as_const(m_plan)) {
        for (const ProcessStage& stage : part.stages) {
            if (!vexa::programExists(stage.value(0)))
                throw Exception(QStringLiteral("No se encuentra el programa %1").arg(stage.value(0)));
        }
    }
    m_running = true;
    for (const ChainPart& chainPart : std::as_const(m_plan)) {
        auto part = std::make_unique<Part>();
        part->warm = chainPart.warm;
        part->stages = chainPart.stages;
        m_parts.push_back(std::move(part));
    }
    for (const auto& part : m_parts) {
        if (part->warm && m_running)
            startPart(*part);
    }
    if (m_spares && m_running)
        startColdParts();
}

void WarmPipeline::startPart(Part& part)
{
    for (const auto& p : part.processes)
        endProcess(p->process);
    part.processes.clear();
    part.output.clear();
    part.finished = 0;
    part.fed = false;
    for (const ProcessStage& stage : std::as_const(part.stages)) {
        auto p = std::make_unique<Process>();
        p->program = stage.value(0);
        p->process = new QProcess(this);
        p->process->setProgram(p->program);
        p->process->setArguments(stage.mid(1));
        if (!part.processes.empty())
            part.processes.back()->process->setStandardOutputProcess(p->process);
        Process* raw = p.get();
        connect(p->process, &QProcess::readyReadStandardError, this, [this, raw] {
            const QByteArray chunk = raw->process->readAllStandardError();
            raw->errorOutput += chunk.left(vexa::kErrorOutputKept - raw->errorOutput.size());
            if (m_current >= 0)
                Q_EMIT progressed(-1);
        });
        Part* owner = &part;
        connect(p->process, &QProcess::finished, this, [this, owner, raw] { processOver(*owner, *raw); });
        connect(p->process, &QProcess::errorOccurred, this, [this, raw](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                failWith(vexa::programNotStarted(raw->program, *raw->process));
        });
        part.processes.push_back(std::move(p));
    }
    QProcess* first = part.processes.front()->process;
    QProcess* last = part.processes.back()->process;
    Part* owner = &part;
    connect(last, &QProcess::readyReadStandardOutput, this, [this, owner] { readOutput(*owner); });
    connect(first, &QProcess::bytesWritten, this, [this, owner] { Q_EMIT progressed(owner->output.size()); });
    for (const auto& p : part.processes) {
        if (!m_running)
            return;
        p->process->start(QIODevice::ReadWrite);
    }
}

void WarmPipeline::startColdParts()
{
    m_coldReady = true;
    for (const auto& part : m_parts) {
        if (!part->warm && m_running)
            startPart(*part);
    }
}

void WarmPipeline::request(const QByteArray& input)
{
    if (!m_running || m_current >= 0)
        return;
    // Without spares, every program of the request starts now, before any
    // has its input: their start-up overlaps.
    if (!m_coldReady)
        startColdParts();
    m_coldReady = false;
    if (m_running)
        feed(0, input);
}

void WarmPipeline::feed(qsizetype index, const QByteArray& data)
{
    if (!m_running)
        return;
    if (index >= qsizetype(m_parts.size())) {
        m_current = -1;
        if (m_spares)
            startColdParts();
        Q_EMIT answered(data);
        return;
    }
    m_current = index;
    Part& part = *m_parts[index];
    part.fed = true;
    part.output.clear();
    QProcess* first = part.processes.front()->process;
    if (part.warm) {
        // Written as the program reads, while its answer is read: a long
        // text would fill both pipes otherwise. The deformatter dropped any
        // NUL of the text; only ours ends the request.
        first->write(data);
        first->write(QByteArray(1, '\0'));
    } else {
        first->write(data);
        first->closeWriteChannel();
    }
    Q_EMIT progressed(0);
}

void WarmPipeline::readOutput(Part& part)
{
    QProcess* last = part.processes.back()->process;
    const QByteArray chunk = last->readAllStandardOutput();
    if (!m_running || chunk.isEmpty())
        return;
    if (!part.warm) {
        part.output += chunk;
        Q_EMIT progressed(part.output.size());
        return;
    }
    const qsizetype index = m_current >= 0 && m_parts[m_current].get() == &part ? m_current : -1;
    const qsizetype end = chunk.indexOf('\0');
    // Output nobody asked for, or more than one answer: the programs and we
    // no longer agree on where an answer ends.
    if (index < 0 || (end >= 0 && end + 1 < chunk.size())) {
        failWith(QStringLiteral("%1 respondió sin que se le preguntara")
                     .arg(QFileInfo(part.stages.back().value(0)).fileName()));
        return;
    }
    if (end < 0) {
        part.output += chunk;
        Q_EMIT progressed(part.output.size());
        return;
    }
    part.output += chunk.left(end);
    feed(index + 1, std::exchange(part.output, {}));
}

void WarmPipeline::processOver(Part& part, Process& process)
{
    if (!m_running || process.finished)
        return;
    process.finished = true;
    QProcess& p = *process.process;
    if (part.warm || !part.fed) {
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && process.errorOutput.isEmpty())
            failWith(QStringLiteral("%1 terminó sin responder").arg(QFileInfo(process.program).fileName()));
        else
            failWith(vexa::programFailure(p, process.program, process.errorOutput));
        return;
    }
    if (++part.finished < qsizetype(part.processes.size()))
        return;
    readOutput(part);
    if (!m_running)
        return;
    // The stage at fault: the first that ended with an error code; else the
    // first that died of a signal of its own, not of writing to one that had
    // stopped reading.
    Process* culprit = nullptr;
    for (const auto& s : part.processes) {
        if (s->process->exitStatus() == QProcess::NormalExit && s->process->exitCode() != 0) {
            culprit = s.get();
            break;
        }
    }
    for (const auto& s : part.processes) {
        if (culprit)
            break;
        if (s->process->exitStatus() == QProcess::CrashExit && s->process->exitCode() != SIGPIPE)
            culprit = s.get();
    }
    if (culprit) {
        failWith(vexa::programFailure(*culprit->process, culprit->program, culprit->errorOutput));
        return;
    }
    const qsizetype index = std::find_if(m_parts.begin(), m_parts.end(), [&part](const auto& p) {
        return p.get() == &part;
    }) - m_parts.begin();
    feed(index + 1, std::exchange(part.output, {}));
}

void WarmPipeline::failWith(const QString& message)
{
    if (!m_running)
        return;
    stop();
    Q_EMIT failed(message);
}

void WarmPipeline::stop()
{
    m_running = false;
    m_current = -1;
    for (const auto& part : m_parts) {
        for (const auto& p : part->processes) {
            p->process->disconnect(this);
            if (p->process->state() != QProcess::NotRunning) {
                p->process->kill();
                p->process->waitForFinished(-1);
            }
        }
    }
}

QList<qint64> WarmPipeline::processIds() const
{
    QList<qint64> ids;
    for (const auto& part : m_parts) {
        for (const auto& p : part->processes) {
            if (p->process->state() == QProcess::Running)
                ids.append(p->process->processId());
        }
    }
    return ids;
}
