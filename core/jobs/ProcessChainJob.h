#pragma once

#include "Job.h"
#include "ProcessStage.h"

#include <QByteArray>
#include <QString>
#include <memory>

class ProcessChain;

// A chain of programs fed one input, as a job: the input goes to the first,
// the last one's output is the result, at most the size cap of it.
// Progress: the input written, then the output read, in bytes. A program
// that cannot start, fails or dies fails the job with a Spanish message
// naming it; the time limits name `engine`. Every process has been ended
// and reaped whenever the job ends or goes, and nothing is written to disk.
class ProcessChainJob final : public Job {
    Q_OBJECT
public:
    ProcessChainJob(
        const QList<ProcessStage>& stages, const QByteArray& input, const QString& engine, QObject* parent = nullptr);
    ~ProcessChainJob() override;

    // The last stage's output once the job has succeeded.
    const QByteArray& output() const { return m_output; }
    QByteArray takeOutput() { return std::move(m_output); }

protected:
    void run() override;
    void release() override;
    QString peerName() const override { return m_engine; }
    QString overdueMessage() const override;

private:
    void showProgress();

    QList<ProcessStage> m_stages;
    QByteArray m_input;
    QString m_engine;
    std::unique_ptr<ProcessChain> m_chain;
    qint64 m_written = 0;
    bool m_writing = true; // not all the input has gone, or that has not been shown
    QByteArray m_output;
};
