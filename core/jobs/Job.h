#pragma once

#include "Exception.h"
#include "RequestLimits.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

// A long task as an object: started once, it reports its progress and ends
// exactly once, succeeded, failed with an Exception or killed; on each of
// those ways out, and when it is destroyed, it has already let go of what it
// ran (processes, replies, timers, the jobs it runs for itself). It keeps the
// time limits of its RequestLimits: `stall` without progress or `deadline`
// after the start end it as a failure; subclasses check the size cap.
class Job : public QObject {
    Q_OBJECT
public:
    enum class State { NotStarted, Running, Succeeded, Failed, Killed };

    explicit Job(QObject* parent = nullptr);
    // A job still running ends without finished(); what it runs goes with the
    // subclass's members, which must let go of it when destroyed.
    ~Job() override;

    // What runs, as a person is told: "Traduciendo con Apertium (Español > Catalán)...".
    QString description() const { return m_description; }
    void setDescription(const QString& text);

    const RequestLimits& limits() const { return m_limits; }
    void setLimits(const RequestLimits& limits);
    // An end that comes before the limits' own deadline: a job run as a step
    // of another one ends with it.
    void setEnd(const QDeadlineTimer& end);
    // When a running job ends at the latest.
    QDeadlineTimer end() const { return m_end; }

    // Starts the work. finished() may come before start() returns (a program
    // that is not there, a reply already known).
    void start();
    // Ends the job at once, without result: what it runs is stopped and
    // finished() has come before kill() returns. A job killed before its
    // start never starts; one that has ended stays as it ended.
    void kill();

    State state() const { return m_state; }
    bool isRunning() const { return m_state == State::Running; }
    bool isFinished() const { return m_state > State::Running; }
    // The failure of a failed job, as thrown; null otherwise.
    std::exception_ptr failure() const { return m_failure; }
    // Its message; empty unless the job failed.
    QString errorMessage() const;
    // What kind of failure ended it, for callers to decide on: Cancelled for
    // a job killed, Other for one that has not failed.
    FailureKind failureKind() const;
    // The failure's code (an unsuccessful reply's HTTP status); 0 if none.
    int failureCode() const;
    // Throws the failure of a failed job and ECancelled for a killed one.
    void rethrowFailure() const;

    // How much is done of how much (bytes or steps); total -1 while unknown.
    qint64 processed() const { return m_processed; }
    qint64 total() const { return m_total; }

Q_SIGNALS:
    void progressChanged(qint64 processed, qint64 total);
    void descriptionChanged(const QString& description);
    // Once, on every way out. The job may not be deleted from here: deleteLater().
    void finished(Job* job);

protected:
    // Begins the work; the job is Running and its timers run.
    virtual void run() = 0;
    // Stops and lets go of everything the job runs, at once and for good.
    // Called once on every way out but success, before the state changes;
    // a subclass lets go of what it holds on success itself.
    virtual void release() = 0;
    // The failures of the time limits: "<peer> no respondió en 30 segundos".
    virtual QString stallMessage() const;
    virtual QString overdueMessage() const;
    // "Apertium", "127.0.0.1": who is waited for, in the messages above.
    virtual QString peerName() const;

    // Endings, for subclasses; each does nothing once the job has ended.
    void succeed();
    template <typename E> void fail(const E& error) { failWith(std::make_exception_ptr(error)); }
    void failWith(std::exception_ptr error);

    // Something came or went: the stall limit counts again from now.
    void madeProgress();
    // The same, with how much is done of how much (total -1: unknown).
    void setProgress(qint64 processed, qint64 total);
    // False, and the job failed with "La respuesta de <peer> supera el límite
    // de 16 MB", when `bytes` passes the size cap.
    bool withinSizeCap(qint64 bytes);

    // Runs `child` as a step of this job, with the same limits and end (its
    // time limits count instead of ours while it runs): its failure is this
    // job's, and a kill of this job kills it. With `showProgress` its
    // progress is shown as this job's. `next` runs once it has succeeded and
    // may start the following step; the child is deleted after that.
    void runStep(std::unique_ptr<Job> child, std::function<void(Job& child)> next, bool showProgress = false);
    // The same for a step with limits of its own: they alone count for it,
    // and its messages name them, while our deadline keeps running and ends
    // the step with us.
    void runStep(std::unique_ptr<Job> child, const RequestLimits& own, std::function<void(Job& child)> next);
    // The step that runs, if any.
    Job* currentStep() const { return m_step.get(); }
    // What a step's failure becomes as this job's: a job that knows more of
    // why the step was run says it here.
    virtual std::exception_ptr stepFailure(std::exception_ptr failure) const;

private:
    void startStep(std::unique_ptr<Job> child, std::function<void(Job& child)> next, bool showProgress);
    void restartDeadline();
    void end(State state);
    void stopTimers();
    void releaseAll();

    struct LaterDeleter {
        void operator()(Job* job) const;
    };

    QString m_description;
    RequestLimits m_limits;
    QDeadlineTimer m_end = QDeadlineTimer::Forever;
    QDeadlineTimer m_givenEnd = QDeadlineTimer::Forever;
    State m_state = State::NotStarted;
    std::exception_ptr m_failure;
    qint64 m_processed = 0;
    qint64 m_total = -1;
    QTimer m_stallTimer;
    QTimer m_deadlineTimer;
    std::unique_ptr<Job, LaterDeleter> m_step;
};

namespace vexa {

// "<peer> cerró la conexión antes de responder"
QString closedBeforeAnswerMessage(const QString& peer);

} // namespace vexa
