/*
 * Runs a job through NotStarted, Running and then Succeeded, Failed or Killed, and every ending
 * passes through end(), which stops both timers and emits finished(). A single-shot stall timer,
 * restarted by progress, and a deadline timer fail the job with Stall or Deadline. A failure is
 * kept as an exception_ptr and rethrown to read its message, kind or code. A job may run one child
 * step at a time: the step's finished() either continues with `next` or passes the failure up, and
 * releaseAll() kills the step before the subclass's release().
 */
#include "Job.h"

#include "Exception.h"

#include <QPointer>

Job::Job(QObject* parent)
    : QObject(parent)
{
    m_stallTimer.setSingleShot(true);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] { fail(Exception(stallMessage(), FailureKind::Stall)); });
    connect(
        &m_deadlineTimer, &QTimer::timeout, this, [this] { fail(Exception(overdueMessage(), FailureKind::Deadline)); });
}

Job::~Job()
{
    // A job destroyed while running counts as Killed, so failureKind() says Cancelled, but no
    // finished() is emitted from here.
    if (m_state == State::Running)
        m_state = State::Killed;
    stopTimers();
}

void Job::LaterDeleter::operator()(Job* job) const
{
    // A step ends inside its own finished(): it may not go away under it.
    job->disconnect();
    job->deleteLater();
}

void Job::setDescription(const QString& text)
{
    if (text == m_description)
        return;
    m_description = text;
    Q_EMIT descriptionChanged(text);
}

void Job::setLimits(const RequestLimits& limits) { m_limits = limits; }

void Job::setEnd(const QDeadlineTimer& end) { m_givenEnd = end; }

QString Job::errorMessage() const
{
    if (!m_failure)
        return {};
    try {
        std::rethrow_exception(m_failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return vexa::unexpectedErrorMessage();
    }
}

FailureKind Job::failureKind() const
{
    // A kill ranks before any stored failure.
    if (m_state == State::Killed)
        return FailureKind::Cancelled;
    if (!m_failure)
        return FailureKind::Other;
    try {
        std::rethrow_exception(m_failure);
    } catch (const Exception& e) {
        return e.kind();
    } catch (...) {
        return FailureKind::Other;
    }
}

int Job::failureCode() const
{
    if (!m_failure)
        return 0;
    try {
        std::rethrow_exception(m_failure);
    } catch (const Exception& e) {
        return e.code();
    } catch (...) {
        return 0;
    }
}

void Job::rethrowFailure() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
    // A job that succeeded or never started returns normally.
    if (m_state == State::Killed)
        throw ECancelled();
}

void Job::start()
{
    if (m_state != State::NotStarted)
        return;
    m_state = State::Running;
    // The earlier of its own deadline and the end given by a parent wins. For example, with a 30 s
    // deadline and a parent that has 10 s left, the job ends in 10 s.
    m_end = QDeadlineTimer(m_limits.deadline);
    if (m_givenEnd < m_end)
        m_end = m_givenEnd;
    m_stallTimer.setInterval(m_limits.stall);
    m_stallTimer.start();
    restartDeadline();
    // A failure raised while starting is the job's, as one raised later.
    try {
        run();
    } catch (...) {
        failWith(std::current_exception());
    }
}

void Job::kill()
{
    // An unstarted job has nothing to release; it just ends as Killed.
    if (m_state == State::NotStarted) {
        end(State::Killed);
        return;
    }
    if (m_state != State::Running)
        return;
    releaseAll();
    end(State::Killed);
}

QString Job::peerName() const { return QStringLiteral("El servicio"); }

QString Job::stallMessage() const
{
    return QStringLiteral("%1 no respondió en %2 segundos").arg(peerName(), vexa::secondsText(m_limits.stall));
}

QString Job::overdueMessage() const
{
    return QStringLiteral("%1 tardó más de %2 segundos en responder")
        .arg(peerName(), vexa::secondsText(m_limits.deadline));
}

void Job::succeed()
{
    if (m_state != State::Running)
        return;
    m_step.reset();
    end(State::Succeeded);
}

void Job::failWith(std::exception_ptr error)
{
    if (m_state != State::Running)
        return;
    // The step and the subclass's resources go before the failure is stored and finished() is
    // emitted.
    releaseAll();
    m_failure = std::move(error);
    end(State::Failed);
}

void Job::madeProgress()
{
    // While a step runs, the step watches stalls itself, so progress does not restart this job's
    // stall timer.
    if (m_state == State::Running && !m_step)
        m_stallTimer.start();
}

void Job::setProgress(qint64 processed, qint64 total)
{
    madeProgress();
    if (processed == m_processed && total == m_total)
        return;
    m_processed = processed;
    m_total = total;
    Q_EMIT progressChanged(processed, total);
}

bool Job::withinSizeCap(qint64 bytes)
{
    if (bytes <= m_limits.maxBodyBytes)
        return true;
    fail(Exception(vexa::sizeCapMessage(peerName(), m_limits.maxBodyBytes), FailureKind::SizeCap));
    return false;
}

void Job::runStep(std::unique_ptr<Job> child, std::function<void(Job& child)> next, bool showProgress)
{
    if (m_state != State::Running)
        return;
    // The child shares our limits and can end no later than us, so our own timers are stopped
    // until it finishes.
    child->setLimits(m_limits);
    child->setEnd(m_end);
    // The step keeps its own time limits meanwhile; ours count again after it.
    stopTimers();
    startStep(std::move(child), std::move(next), showProgress);
}

void Job::runStep(std::unique_ptr<Job> child, const RequestLimits& own, std::function<void(Job& child)> next)
{
    if (m_state != State::Running)
        return;
    child->setLimits(own);
    // Only the stall limit waits for the step: whichever deadline comes
    // first ends both, with the message of the one that came.
    m_stallTimer.stop();
    startStep(std::move(child), std::move(next), false);
}

void Job::startStep(std::unique_ptr<Job> child, std::function<void(Job& child)> next, bool showProgress)
{
    // Destroyed with this job at the latest, even when deleted later.
    child->setParent(this);
    m_step.reset(child.release());
    Job* step = m_step.get();
    if (showProgress)
        connect(step, &Job::progressChanged, this, [this](qint64 processed, qint64 total) {
            m_processed = processed;
            m_total = total;
            Q_EMIT progressChanged(processed, total);
        });
    connect(step, &Job::finished, this, [this, step, next = std::move(next)] {
        // A finished() from a step that has been replaced, or one arriving after this job ended,
        // is ignored.
        if (m_step.get() != step || m_state != State::Running)
            return;
        if (step->state() != State::Succeeded) {
            const std::exception_ptr failure = step->failure();
            m_step.reset();
            // A step that ended without a failure was killed, so this job is killed as well.
            if (failure)
                failWith(stepFailure(failure));
            else
                kill();
            return;
        }
        // Our own limits count again from now, and the deadline uses the time that is left of
        // m_end.
        m_stallTimer.start();
        restartDeadline();
        // The step goes once `next` has taken what it needs of it; `next` may
        // start the following step, which takes its place.
        const QPointer<Job> guard(this);
        std::unique_ptr<Job, LaterDeleter> done(m_step.release());
        try {
            next(*step);
        } catch (...) {
            // `next` may have destroyed this job, and the guard keeps failWith() from touching a
            // deleted object.
            if (guard)
                failWith(std::current_exception());
        }
    });
    step->start();
}

// By default the step's failure is passed on unchanged; a subclass may override this to rewrite
// it.
std::exception_ptr Job::stepFailure(std::exception_ptr failure) const { return failure; }

void Job::restartDeadline()
{
    // The remaining time is clamped at 0, so an end that has already passed fires at once; an end
    // of forever starts no timer.
    if (!m_end.isForever())
        m_deadlineTimer.start(std::chrono::milliseconds(std::max<qint64>(0, m_end.remainingTime())));
}

void Job::end(State state)
{
    stopTimers();
    m_state = state;
    Q_EMIT finished(this);
}

void Job::stopTimers()
{
    m_stallTimer.stop();
    m_deadlineTimer.stop();
}

void Job::releaseAll()
{
    stopTimers();
    if (Job* step = m_step.get()) {
        // Its end is ours already: it goes without telling us.
        disconnect(step, nullptr, this, nullptr);
        step->kill();
        m_step.reset();
    }
    release();
}

QString vexa::closedBeforeAnswerMessage(const QString& peer)
{
    return QStringLiteral("%1 cerró la conexión antes de responder").arg(peer);
}
