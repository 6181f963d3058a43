#pragma once

#include "Job.h"
#include "ProcessStage.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class QProcess;

// Programs run as a pipeline of processes joined output to input, never
// through a shell: the input goes to the first, the last one's output is the
// result, at most the size cap of it. Progress: the input written, then the
// output read, in bytes. A stage that cannot start, fails or dies fails the
// job with a Spanish message naming the program; the time limits name
// `engine`. Every process has been ended and reaped whenever the job ends
// or goes, and nothing is written to disk.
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
    struct Stage;
    void readOutput();
    void stageOver(Stage& stage);
    void chainOver();
    void showProgress();

    QList<ProcessStage> m_stages;
    QByteArray m_input;
    QString m_engine;
    std::vector<std::unique_ptr<Stage>> m_running;
    qint64 m_written = 0;
    bool m_writing = true; // not all the input has gone, or that has not been shown
    qsizetype m_finished = 0;
    QByteArray m_output;
};
