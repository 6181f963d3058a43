#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class Job;

// What a long job is doing, on one line of standard error that it rewrites,
// and only where standard error is a terminal: a script that reads it gets
// messages, never progress. Quiet for the first half second, so that short
// jobs show nothing; the line is gone when the job ends.
class TerminalProgress final : public QObject {
    Q_OBJECT
public:
    // Follows `job`; does nothing where standard error is no terminal.
    explicit TerminalProgress(Job& job, QObject* parent = nullptr);
    ~TerminalProgress() override;

private:
    void show();
    void clear();

    Job& m_job;
    QElapsedTimer m_since;
    QString m_shown;
};
