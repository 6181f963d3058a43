#include "JobWait.h"

#include "Exception.h"
#include "InputFreeWait.h"
#include "Job.h"

#include <QEventLoop>

namespace {

class PlainWait final : public JobTracker {
public:
    void wait(Job& job) override
    {
        if (job.isFinished())
            return;
        QEventLoop loop;
        QObject::connect(&job, &Job::finished, &loop, &QEventLoop::quit);
        vexa::waitWithoutInput(loop);
    }
};

JobTracker* g_tracker = nullptr;

} // namespace

namespace vexa {

void setJobTracker(JobTracker* tracker) { g_tracker = tracker; }

JobTracker* jobTracker()
{
    static PlainWait plain;
    return g_tracker ? g_tracker : &plain;
}

void runJob(Job& job)
{
    job.start();
    if (!job.isFinished())
        jobTracker()->wait(job);
    // A loop ended from outside (the application quitting) leaves the job
    // running: what it has so far is no result.
    if (!job.isFinished())
        job.kill();
    job.rethrowFailure();
}

} // namespace vexa
