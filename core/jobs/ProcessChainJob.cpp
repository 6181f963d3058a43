#include "ProcessChainJob.h"

#include "Exception.h"
#include "ProgramFailure.h"

#include <QProcess>
#include <csignal>

// One process of the chain. Whatever way the job goes, the process is ended
// and reaped at once; the object goes once its signal has returned, since
// the chain may end inside one.
struct ProcessChainJob::Stage {
    QProcess* process = new QProcess;
    QString program; // as the mode names it
    QByteArray errorOutput;
    bool finished = false;

    Stage() = default;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    ~Stage()
    {
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(-1);
        }
        process->deleteLater();
    }

    QString failure() const { return vexa::programFailure(*process, program, errorOutput); }
};

ProcessChainJob::ProcessChainJob(
    const QList<ProcessStage>& stages, const QByteArray& input, const QString& engine, QObject* parent)
    : Job(parent)
    , m_stages(stages)
    , m_input(input)
    , m_engine(engine)
{
}

ProcessChainJob::~ProcessChainJob() = default;

QString ProcessChainJob::overdueMessage() const
{
    return QStringLiteral("%1 tardó más de %2 segundos en traducir")
        .arg(m_engine, vexa::secondsText(limits().deadline));
}

void ProcessChainJob::run()
{
    if (m_stages.isEmpty()) {
        m_output = m_input;
        succeed();
        return;
    }
    // Every program is looked up before any starts: a missing one is the
    // usual fault of a broken installation, and nothing need be undone.
    for (const ProcessStage& stage : std::as_const(m_stages)) {
        if (!vexa::programExists(stage.value(0)))
            throw Exception(QStringLiteral("No se encuentra el programa %1").arg(stage.value(0)));
    }

    for (const ProcessStage& stage : std::as_const(m_stages)) {
        auto s = std::make_unique<Stage>();
        s->program = stage.value(0);
        s->process->setProgram(s->program);
        s->process->setArguments(stage.mid(1));
        if (!m_running.empty())
            m_running.back()->process->setStandardOutputProcess(s->process);
        Stage* raw = s.get();
        QProcess* p = s->process;
        connect(p, &QProcess::readyReadStandardError, this, [this, raw, p] {
            raw->errorOutput += p->readAllStandardError().left(vexa::kErrorOutputKept - raw->errorOutput.size());
            madeProgress();
        });
        connect(p, &QProcess::finished, this, [this, raw] { stageOver(*raw); });
        connect(p, &QProcess::errorOccurred, this, [this, raw](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                fail(Exception(vexa::programNotStarted(raw->program, *raw->process)));
        });
        m_running.push_back(std::move(s));
    }
    QProcess* first = m_running.front()->process;
    QProcess* last = m_running.back()->process;
    connect(last, &QProcess::readyReadStandardOutput, this, &ProcessChainJob::readOutput);
    connect(first, &QProcess::bytesWritten, this, [this](qint64 bytes) {
        m_written += bytes;
        showProgress();
    });

    // A stage that fails to start ends the job, and its processes with it,
    // from inside start().
    for (std::size_t i = 0; i < m_running.size(); ++i) {
        m_running[i]->process->start(QIODevice::ReadWrite);
        if (!isRunning())
            return;
    }
    first->write(m_input);
    first->closeWriteChannel();
    showProgress();
}

void ProcessChainJob::release()
{
    m_running.clear();
    m_output.clear();
}

void ProcessChainJob::showProgress()
{
    if (m_writing) {
        setProgress(m_written, m_input.size());
        m_writing = m_written < m_input.size();
    } else {
        setProgress(m_output.size(), -1);
    }
}

void ProcessChainJob::readOutput()
{
    if (!isRunning() || m_running.empty())
        return;
    const QByteArray chunk = m_running.back()->process->readAllStandardOutput();
    // A stage that writes without end is stopped at the cap, not when
    // memory runs out.
    if (!withinSizeCap(m_output.size() + chunk.size()))
        return;
    m_output += chunk;
    showProgress();
}

void ProcessChainJob::stageOver(Stage& stage)
{
    if (stage.finished)
        return;
    stage.finished = true;
    if (++m_finished == qsizetype(m_running.size()))
        chainOver();
}

void ProcessChainJob::chainOver()
{
    readOutput();
    if (!isRunning())
        return;
    // The stage at fault: the first that ended with an error code; else the
    // first that died of a signal of its own. One killed for writing to a
    // stage that had stopped reading is never at fault: that stage is, or
    // nobody.
    Stage* culprit = nullptr;
    for (const auto& s : m_running) {
        if (s->process->exitStatus() == QProcess::NormalExit && s->process->exitCode() != 0) {
            culprit = s.get();
            break;
        }
    }
    for (const auto& s : m_running) {
        if (culprit)
            break;
        if (s->process->exitStatus() == QProcess::CrashExit && s->process->exitCode() != SIGPIPE)
            culprit = s.get();
    }
    if (culprit) {
        fail(Exception(culprit->failure()));
        return;
    }
    m_running.clear();
    succeed();
}
