#pragma once

#include "WarmPlan.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QProcess;

// The warm parts of one route's plan as running processes, each part a chain
// joined output to input, never through a shell. One request at a time: its
// bytes and a NUL go to a part's first program, and the answer is what the
// part's last program writes up to the NUL that follows. A program that ends
// or cannot start stops the whole pipeline, which is then of no more use.
class WarmPipeline final : public QObject {
    Q_OBJECT
public:
    explicit WarmPipeline(const QList<ChainPart>& plan, QObject* parent = nullptr);
    // Every process is ended and reaped.
    ~WarmPipeline() override;

    const QList<ChainPart>& plan() const { return m_plan; }

    // Starts the programs of the warm parts. Throws Exception naming a
    // program that is not there.
    void start();
    // Started, and nothing has stopped it.
    bool isRunning() const { return m_running; }
    // Waiting for an answer.
    bool isAnswering() const { return m_part >= 0; }

    // Sends `request`, which holds no NUL, to the warm part at `part` of the
    // plan; its answer comes with answered().
    void send(qsizetype part, const QByteArray& request);
    // Ends every process at once; nothing is emitted any more.
    void stop();

    // Of the processes running, for measuring their memory.
    QList<qint64> processIds() const;

Q_SIGNALS:
    // Input went or output came; `answerBytes` of the answer so far.
    void progressed(qint64 answerBytes);
    void answered(const QByteArray& answer);
    // A program ended or failed to start, with why, in Spanish; the pipeline
    // has stopped.
    void failed(const QString& message);

private:
    struct Process;
    void readAnswer(QProcess* last);
    void processOver(Process& process);
    void failWith(const QString& message);

    QList<ChainPart> m_plan;
    // The processes of each warm part, in order; none for a cold part.
    std::vector<std::vector<std::unique_ptr<Process>>> m_parts;
    bool m_running = false;
    qsizetype m_part = -1; // whose answer is awaited
    QByteArray m_answer;
};
