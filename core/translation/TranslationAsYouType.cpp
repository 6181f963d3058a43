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
    m_follow.setSingleShot(true);
    m_follow.setInterval(kFollow);
    connect(&m_follow, &QTimer::timeout, this, &TranslationAsYouType::send);
}

TranslationAsYouType::~TranslationAsYouType() { stop(); }

void TranslationAsYouType::changed()
{
    ++m_change;
    m_pause.start();
    // Not restarted by every key: the typing may never pause.
    if (!m_follow.isActive())
        m_follow.start();
}

void TranslationAsYouType::routeChanged()
{
    ++m_change;
    m_routeChange = m_change;
    m_follow.stop();
    m_pause.start();
}

void TranslationAsYouType::stop()
{
    m_pause.stop();
    m_follow.stop();
    m_waiting = false;
    ++m_change;
    if (std::unique_ptr<TranslationJob> job = std::move(m_job)) {
        job->disconnect(this);
        job->kill();
    }
}

void TranslationAsYouType::send()
{
    m_follow.stop();
    // One at a time: a request killed halfway would cost its warm pipeline.
    if (m_job) {
        m_waiting = true;
        return;
    }
    m_waiting = false;
    if (m_sent == m_change)
        return;
    const Request request = m_source();
    if (!request.job)
        return;
    const quint64 asked = m_change;
    m_sent = asked;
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
    // An answer to an earlier text still shows, so that the translation
    // follows the typing; a failure only when nothing newer is to come.
    if (job->state() == Job::State::Succeeded && m_asked >= m_routeChange)
        Q_EMIT translated(job->result(), m_engine, job->pivot());
    else if (job->state() == Job::State::Failed && m_asked == m_change)
        Q_EMIT failed(job->errorMessage());
    job.release()->deleteLater();
    if (m_waiting)
        send();
}
