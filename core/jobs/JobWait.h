#pragma once

class Job;

// Who waits for a job that a handler runs to its end: by default a local
// loop that keeps painting and takes no input; the window puts a progress
// dialog in its place.
class JobTracker {
public:
    virtual ~JobTracker() = default;

    // Returns once `job`, already started, has ended or the application is
    // quitting.
    virtual void wait(Job& job) = 0;
};

namespace vexa {

// The tracker runJob uses from now on; null: the plain wait.
void setJobTracker(JobTracker* tracker);
JobTracker* jobTracker();

// Starts `job` unless it has started and waits for its end through the
// tracker: throws its failure, and ECancelled when it was killed or did not
// end (the application quitting under it), after killing it.
void runJob(Job& job);

} // namespace vexa
