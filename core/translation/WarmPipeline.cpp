#include "WarmPipeline.h"

#include "ApertiumMode.h"
#include "ProcessChain.h"

#include <QFileInfo>

struct WarmPipeline::Part {
    qsizetype index = 0;
    bool warm = false;
    QList<ProcessStage> stages;
    std::unique_ptr<ProcessChain> chain;
};

WarmPipeline::WarmPipeline(const QList<ChainPart>& plan, bool spares, QObject* parent)
    : QObject(parent)
    , m_plan(plan)
    , m_spares(spares)
{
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
        part->warm = chainPart.warm;
        part->stages = chainPart.stages;
        m_parts.push_back(std::move(part));
    }
    for (const auto& part : m_parts) {
        if (part->warm && m_running)
            startPart(*part);
    }
    if (m_spares && m_running)
        startColdParts();
}

void WarmPipeline::startPart(Part& part)
{
    // The chain it replaces may be inside its own signal: it ends quietly
    // and goes as it returns.
    part.chain = std::make_unique<ProcessChain>(part.stages, vexa::apertiumEngineName());
    ProcessChain* chain = part.chain.get();
    Part* owner = &part;
    connect(chain, &ProcessChain::errorOutputRead, this, [this] {
        if (m_current >= 0)
            Q_EMIT progressed();
    });
    connect(chain, &ProcessChain::inputWritten, this, &WarmPipeline::progressed);
    connect(chain, &ProcessChain::outputRead, this, [this, owner] {
        if (owner->warm)
            readWarmOutput(*owner);
        else
            Q_EMIT progressed();
    });
    connect(
        chain, &ProcessChain::finished, this, [this, owner] { feed(owner->index + 1, owner->chain->takeOutput()); });
    connect(chain, &ProcessChain::failed, this, &WarmPipeline::failWith);
    chain->start();
}

void WarmPipeline::startColdParts()
{
    m_coldReady = true;
    for (const auto& part : m_parts) {
        if (!part->warm && m_running)
            startPart(*part);
    }
}

void WarmPipeline::request(const QByteArray& input, qint64 maxBytes)
{
    if (!m_running || m_current >= 0)
        return;
    m_maxBytes = maxBytes;
    // Without spares, every program of the request starts now, before any
    // has its input: their start-up overlaps.
    if (!m_coldReady)
        startColdParts();
    m_coldReady = false;
    if (m_running)
        feed(0, input);
}

void WarmPipeline::feed(qsizetype index, const QByteArray& data)
{
    if (!m_running)
        return;
    if (index >= qsizetype(m_parts.size())) {
        m_current = -1;
        if (m_spares)
            startColdParts();
        Q_EMIT answered(data);
        return;
    }
    m_current = index;
    ProcessChain& chain = *m_parts[index]->chain;
    if (m_parts[index]->warm) {
        // The answer's NUL comes on top of its bytes.
        chain.setOutputCap(m_maxBytes + 1);
        // Written as the program reads, while its answer is read: a long
        // text would fill both pipes otherwise. The deformatter dropped any
        // NUL of the text; only ours ends the request.
        chain.write(data);
        chain.write(QByteArray(1, '\0'));
    } else {
        chain.setOutputCap(m_maxBytes);
        chain.write(data);
        chain.closeInput();
    }
    Q_EMIT progressed();
}

void WarmPipeline::readWarmOutput(Part& part)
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
    feed(part.index + 1, answer);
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
    m_current = -1;
    for (const auto& part : m_parts) {
        if (part->chain)
            part->chain->stop();
    }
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
