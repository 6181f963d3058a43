#pragma once

#include "Exception.h"
#include "ProcessStage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// Programs joined output to input as one pipeline, never through a shell:
// it feeds the first, keeps the last one's output up to a cap, says which
// program failed and why, and ends and reaps every process when it stops.
class ProcessChain final : public QObject {
    Q_OBJECT
public:
    // `name`: who answers, as the messages name it ("Apertium").
    ProcessChain(const QList<ProcessStage>& stages, const QString& name, QObject* parent = nullptr);
    ~ProcessChain() override;

    // Throws Exception (ProgramMissing) naming the first program of
    // `stages` that is not installed: nothing need be undone when every
    // program is looked up before any starts.
    static void checkInstalled(const QList<ProcessStage>& stages);

    // Output beyond `bytes` not yet taken fails the chain (SizeCap).
    void setOutputCap(qint64 bytes) { m_outputCap = bytes; }

    // Starts the programs, the first at once and the others in the passes of
    // the event loop that follow; the owner has checked that each is
    // installed. One that cannot start fails the chain.
    void start();
    // Started, and not yet finished, failed or stopped.
    bool isRunning() const { return m_running; }

    // To the first program, as it reads.
    void write(const QByteArray& data);
    // The end of the input. Until then the programs are to wait for more
    // (an answer per request, up to a NUL), and one that ends has failed;
    // after it, the chain has finished once every program has ended and
    // none is at fault.
    void closeInput();
    bool inputClosed() const { return m_inputClosed; }

    // What the last program has written and nobody has taken.
    const QByteArray& output() const { return m_output; }
    QByteArray takeOutput() { return std::exchange(m_output, {}); }

    // Ends every process at once; nothing is emitted any more.
    void stop();

    QList<qint64> processIds() const;

Q_SIGNALS:
    void inputWritten(qint64 bytes);
    // output() has grown.
    void outputRead();
    // A program wrote to its error output: it is alive.
    void errorOutputRead();
    // The input was closed, every program has ended and none failed;
    // output() holds the rest of the answer.
    void finished();
    // Why a program did not start, failed or ended too soon, in Spanish, or
    // the output passed its cap; every process has been ended.
    void failed(const Exception& failure);

private:
    struct Process;
    void startNext();
    void processOver(Process& process);
    void readOutput();
    void failWith(const Exception& failure);
    void judge();
    Process* culprit() const;

    QList<ProcessStage> m_stages;
    QString m_name;
    std::vector<std::unique_ptr<Process>> m_processes;
    QByteArray m_output;
    qint64 m_outputCap = std::numeric_limits<qint64>::max();
    qsizetype m_started = 0;
    qsizetype m_ended = 0;
    bool m_running = false;
    bool m_inputClosed = false;
    bool m_broken = false; // a program ended while the input was open
    QTimer m_settle;
};

namespace vexa {

// "Apertium tardó más de 30 segundos en traducir": the message of a
// translation by a chain of programs that ran past its deadline.
QString chainOverdueMessage(const QString& name, std::chrono::milliseconds deadline);

} // namespace vexa
