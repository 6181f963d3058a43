/*
 * Runs a ProcessChain as a Job: run builds and wires the chain, gives it the whole input at once
 * and closes it, and the chain's signals drive progress, success or failure; release drops the
 * chain, which ends its processes.
 */
#include "ProcessChainJob.h"

#include "ProcessChain.h"

ProcessChainJob::ProcessChainJob(
    const QList<ProcessStage>& stages, const QByteArray& input, const QString& engine, QObject* parent)
    : Job(parent)
    , m_stages(stages)
    , m_input(input)
    , m_engine(engine)
{
}

ProcessChainJob::~ProcessChainJob() = default;

QString ProcessChainJob::overdueMessage() const { return vexa::chainOverdueMessage(m_engine, limits().deadline); }

void ProcessChainJob::run()
{
    // No stages: the input passes through unchanged as the output.
    if (m_stages.isEmpty()) {
        m_output = m_input;
        succeed();
        return;
    }
    ProcessChain::checkInstalled(m_stages);
    m_chain = std::make_unique<ProcessChain>(m_stages, m_engine);
    ProcessChain* chain = m_chain.get();
    chain->setOutputCap(limits().maxBodyBytes);
    connect(chain, &ProcessChain::inputWritten, this, [this](qint64 bytes) {
        m_written += bytes;
        showProgress();
    });
    connect(chain, &ProcessChain::outputRead, this, &ProcessChainJob::showProgress);
    connect(chain, &ProcessChain::errorOutputRead, this, &ProcessChainJob::madeProgress);
    connect(chain, &ProcessChain::failed, this, [this](const Exception& failure) { fail(failure); });
    connect(chain, &ProcessChain::finished, this, [this] {
        m_output = m_chain->takeOutput();
        // It may not go inside its own signal.
        m_chain.release()->deleteLater();
        succeed();
    });
    chain->start();
    // A program that fails to start can fail the job inside start(), and release() has then
    // destroyed the chain, so `chain` must not be used.
    if (!isRunning())
        return;
    chain->write(m_input);
    chain->closeInput();
    showProgress();
}

void ProcessChainJob::release()
{
    m_chain.reset();
    m_output.clear();
}

void ProcessChainJob::showProgress()
{
    if (m_writing) {
        setProgress(m_written, m_input.size());
        // This is cleared only after the last write has been shown, so 1000 of 1000 input bytes
        // appears once before progress turns to output bytes with total -1.
        m_writing = m_written < m_input.size();
    } else {
        // After success the chain is gone, and the kept output gives the count.
        setProgress(m_chain ? m_chain->output().size() : m_output.size(), -1);
    }
}
