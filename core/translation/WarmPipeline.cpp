#include "WarmPipeline.h"

#include "ApertiumMode.h"
#include "PlainTextFormat.h"
#include "ProcessChain.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <algorithm>

struct WarmPipeline::Part {
    qsizetype index = 0;
    ChainPart::Kind kind = ChainPart::Kind::PerRequest;
    QList<ProcessStage> stages;
    std::unique_ptr<ProcessChain> chain;

    bool answersToNul() const { return kind == ChainPart::Kind::Warm || kind == ChainPart::Kind::SingleUse; }
    bool isSpare() const { return kind == ChainPart::Kind::SingleUse || kind == ChainPart::Kind::PerRequest; }
};

WarmPipeline::WarmPipeline(const QList<ChainPart>& plan, bool spares, QObject* parent)
    : QObject(parent)
    , m_plan(plan)
    , m_spares(spares)
{
    m_sparesLater.setSingleShot(true);
    m_sparesLater.setInterval(kSparesAfter);
    connect(&m_sparesLater, &QTimer::timeout, this, [this] {
        if (m_running && m_current < 0)
            startSpares();
    });
}

WarmPipeline::~WarmPipeline() { stop(); }

void WarmPipeline::start()
{
    if (m_running || !m_parts.empty())
        return;
    QList<ProcessStage> all;
    for (const ChainPart& part : std::as_const(m_plan))
        all += part.stages;
    ProcessChain::checkInstalled(all);
    m_running = true;
    for (const ChainPart& chainPart : std::as_const(m_plan)) {
        auto part = std::make_unique<Part>();
        part->index = qsizetype(m_parts.size());
        part->kind = chainPart.kind;
        part->stages = chainPart.stages;
        m_parts.push_back(std::move(part));
    }
    for (const auto& part : m_parts) {
        if (part->kind == ChainPart::Kind::Warm && m_running)
            startPart(*part);
    }
    if (m_spares && m_running)
        startSpares();
}

void WarmPipeline::startPart(Part& part)
{
    // The chain it replaces may be inside its own signal.
    if (ProcessChain* old = part.chain.release()) {
        old->disconnect(this);
        old->stop();
        old->deleteLater();
    }
    part.chain = std::make_unique<ProcessChain>(part.stages, vexa::apertiumEngineName());
    ProcessChain* chain = part.chain.get();
    Part* owner = &part;
    connect(chain, &ProcessChain::errorOutputRead, this, [this] {
        if (m_current >= 0)
            Q_EMIT progressed();
    });
    connect(chain, &ProcessChain::inputWritten, this, &WarmPipeline::progressed);
    connect(chain, &ProcessChain::outputRead, this, [this, owner] {
        if (owner->answersToNul())
            readAnswer(*owner);
        else
            Q_EMIT progressed();
    });
    connect(
        chain, &ProcessChain::finished, this, [this, owner] { feed(owner->index + 1, owner->chain->takeOutput()); });
    connect(chain, &ProcessChain::failed, this, &WarmPipeline::failWith);
    chain->start();
}

void WarmPipeline::startSpares()
{
    for (const auto& part : m_parts) {
        if (!m_running)
            return;
        if (part->isSpare() && !(part->chain && part->chain->isRunning()))
            startPart(*part);
    }
}

void WarmPipeline::request(const QByteArray& input, qint64 maxBytes)
{
    if (!m_running || m_current >= 0)
        return;
    m_maxBytes = maxBytes;
    // Spares not started yet start now, before any has its input: their
    // start-up overlaps.
    startSpares();
    if (m_running)
        feed(0, input);
}

void WarmPipeline::feed(qsizetype index, const QByteArray& data)
{
    if (!m_running)
        return;
    if (index >= qsizetype(m_parts.size())) {
        m_current = -1;
        m_longBlanks.clear();
        const QPointer<WarmPipeline> guard(this);
        Q_EMIT answered(data);
        // A moment after the answer, so that starting them delays neither
        // it nor what it is shown in; a request that comes first starts them
        // itself.
        if (guard && m_running && m_spares)
            m_sparesLater.start();
        return;
    }
    m_current = index;
    Part& part = *m_parts[index];
    switch (part.kind) {
    case ChainPart::Kind::Deformat: {
        vexa::ApertiumStream stream = vexa::deformatPlainText(data);
        m_longBlanks = std::move(stream.longBlanks);
        feed(index + 1, stream.text);
        return;
    }
    case ChainPart::Kind::Reformat:
        feed(index + 1, vexa::reformatPlainText(data, m_longBlanks));
        return;
    case ChainPart::Kind::Warm:
    case ChainPart::Kind::SingleUse:
        // The answer's NUL comes on top of its bytes.
        part.chain->setOutputCap(m_maxBytes + 1);
        // Written as the program reads, while its answer is read: a long
        // text would fill both pipes otherwise. The deformat step dropped
        // any NUL of the text; only ours ends the request.
        part.chain->write(data);
        part.chain->write(QByteArray(1, '\0'));
        break;
    case ChainPart::Kind::PerRequest:
        part.chain->setOutputCap(m_maxBytes);
        part.chain->write(data);
        part.chain->closeInput();
        break;
    }
    Q_EMIT progressed();
}

void WarmPipeline::readAnswer(Part& part)
{
    if (!m_running)
        return;
    const QByteArray& output = part.chain->output();
    const qsizetype end = output.indexOf('\0');
    // Output nobody asked for, or more than one answer: the programs and we
    // no longer agree on where an answer ends.
    if (m_current != part.index || (end >= 0 && end + 1 < output.size())) {
        failWith(Exception(QStringLiteral("%1 respondió sin que se le preguntara")
                               .arg(QFileInfo(part.stages.back().value(0)).fileName()),
            FailureKind::ProgramFailed));
        return;
    }
    if (end < 0) {
        Q_EMIT progressed();
        return;
    }
    QByteArray answer = part.chain->takeOutput();
    answer.chop(1);
    if (part.kind == ChainPart::Kind::SingleUse)
        retire(part);
    feed(part.index + 1, answer);
}

void WarmPipeline::retire(Part& part)
{
    // Closing the input lets the programs end on their own, off the path of
    // the answer; killing them would serve no one better.
    std::unique_ptr<ProcessChain> chain = std::move(part.chain);
    chain->disconnect(this);
    const ProcessChain* ended = chain.get();
    const auto gone = [this, ended] {
        const auto it = std::find_if(
            m_retired.begin(), m_retired.end(), [ended](const auto& retired) { return retired.get() == ended; });
        if (it != m_retired.end()) {
            // It may not go inside its own signal.
            it->release()->deleteLater();
            m_retired.erase(it);
        }
    };
    connect(chain.get(), &ProcessChain::finished, this, gone);
    connect(chain.get(), &ProcessChain::failed, this, gone);
    chain->closeInput();
    m_retired.push_back(std::move(chain));
}

void WarmPipeline::failWith(const Exception& failure)
{
    if (!m_running)
        return;
    stop();
    Q_EMIT failed(failure);
}

void WarmPipeline::stop()
{
    m_running = false;
    m_sparesLater.stop();
    m_current = -1;
    for (const auto& part : m_parts) {
        if (part->chain)
            part->chain->stop();
    }
    for (const auto& chain : m_retired)
        chain->stop();
}

QList<qint64> WarmPipeline::processIds() const
{
    QList<qint64> ids;
    for (const auto& part : m_parts) {
        if (part->chain)
            ids.append(part->chain->processIds());
    }
    return ids;
}
