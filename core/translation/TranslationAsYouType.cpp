#include "TranslationAsYouType.h"

#include "Exception.h"
#include "Translator.h"

TranslationAsYouType::TranslationAsYouType(Source source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kDelay);
    connect(&m_pause, &QTimer::timeout, this, &TranslationAsYouType::send);
}

TranslationAsYouType::~TranslationAsYouType() { stop(); }

void TranslationAsYouType::changed()
{
    ++m_change;
    m_pause.start();
}

void TranslationAsYouType::stop()
{
    m_pause.stop();
    m_waiting = false;
    ++m_change;
    if (std::unique_ptr<TranslationJob> job = std::move(m_job)) {
        job->disconnect(this);
        job->kill();
    }
}

void TranslationAsYouType::send()
{
    // One at a time: a request killed halfway would cost its warm pipeline.
    if (m_job) {
        m_waiting = true;
        return;
    }
    m_waiting = false;
    const Request request = m_source();
    if (!request.job)
        return;
    const quint64 asked = m_change;
    try {
        m_job = request.job();
    } catch (const Exception& e) {
        Q_EMIT failed(e.message());
        return;
    }
    m_asked = asked;
    m_engine = request.engine;
    connect(m_job.get(), &Job::finished, this, &TranslationAsYouType::over);
    Q_EMIT started(m_engine);
    // It may end before start() returns.
    TranslationJob* job = m_job.get();
    job->start();
}

void TranslationAsYouType::over()
{
    std::unique_ptr<TranslationJob> job = std::move(m_job);
    if (!job)
        return;
    job->disconnect(this);
    if (m_asked == m_change) {
        if (job->state() == Job::State::Succeeded)
            Q_EMIT translated(job->result(), m_engine, job->pivot());
        else if (job->state() == Job::State::Failed)
            Q_EMIT failed(job->errorMessage());
    }
    job.release()->deleteLater();
    if (m_waiting)
        send();
}
