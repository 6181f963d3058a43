#pragma once

#include "Exception.h"
#include "WarmPlan.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

class ProcessChain;

// One route's plan as running chains of programs, one a part. One request
// at a time goes through the parts in turn: the format steps convert it
// here; a warm part gets the bytes and a NUL, and answers with what its last
// program writes up to the NUL that follows; a single-use part answers the
// same way once, then its input is closed and it ends on its own; a
// per-request part takes the bytes to their end. With `spares`, the
// single-use and per-request programs of the next request are started once
// an answer is out, so that no request waits for a program to start. A
// program that fails or ends unasked stops the whole pipeline, which is
// then of no more use.
class WarmPipeline final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSparesAfter { 10 };

    WarmPipeline(const QList<ChainPart>& plan, bool spares, QObject* parent = nullptr);
    // Every process is ended and reaped.
    ~WarmPipeline() override;

    const QList<ChainPart>& plan() const { return m_plan; }

    // Starts the programs of the warm parts, and the spares. Throws
    // Exception naming a program that is not there.
    void start();
    // Started, and nothing has stopped it.
    bool isRunning() const { return m_running; }
    // A request is on its way.
    bool isAnswering() const { return m_current >= 0; }

    // Sends `input` through the plan; answered() or failed() follows. A
    // part's answer over `maxBytes` fails it.
    void request(const QByteArray& input, qint64 maxBytes);
    // Ends every process at once; nothing is emitted any more.
    void stop();

    // The warm processes and the spares waiting for the next request, for
    // measuring their memory; not those ending after their one request.
    QList<qint64> processIds() const;

Q_SIGNALS:
    // Input went or output came.
    void progressed();
    void answered(const QByteArray& answer);
    // A program ended or failed to start, or an answer was too long; the
    // pipeline has stopped.
    void failed(const Exception& failure);

private:
    struct Part;
    void startPart(Part& part);
    void startSpares();
    void feed(qsizetype part, const QByteArray& data);
    void readAnswer(Part& part);
    void retire(Part& part);
    void failWith(const Exception& failure);

    QList<ChainPart> m_plan;
    bool m_spares = false;
    std::vector<std::unique_ptr<Part>> m_parts;
    // Single-use chains that have answered, until they have ended.
    std::vector<std::unique_ptr<ProcessChain>> m_retired;
    bool m_running = false;
    bool m_sparesReady = false; // the programs of the next request have started
    qsizetype m_current = -1; // the part the request is in
    qint64 m_maxBytes = 0;
    QList<QByteArray> m_longBlanks; // of the text the last deformat step made
    QTimer m_sparesLater;
};
