/*
 * Runs the engine job that the settings chose as this job's single step, taking over its limits,
 * description and pivot. When the engine was a web fallback, a failure of the web is reworded to
 * carry the reason this machine did not translate.
 */
#include "ChosenTranslationJob.h"

#include "Exception.h"

ChosenTranslationJob::ChosenTranslationJob(
    std::unique_ptr<TranslationJob> engineJob, bool onThisMachine, const QString& fallbackReason)
    : m_engineJob(std::move(engineJob))
    , m_onThisMachine(onThisMachine)
    , m_fallbackReason(fallbackReason)
{
    // The engine's limits are the translation's: the step runs within ours.
    setLimits(m_engineJob->limits());
    setDescription(m_engineJob->description());
    setPivot(m_engineJob->pivot());
    // Keeps this job's description following the engine job's while that job runs as the step,
    // after run() has moved it out of m_engineJob.
    connect(m_engineJob.get(), &Job::descriptionChanged, this, &Job::setDescription);
}

ChosenTranslationJob::~ChosenTranslationJob() = default;

void ChosenTranslationJob::run()
{
    runStep(
        std::move(m_engineJob),
        [this](Job& step) {
            // The step is the engine job handed to runStep above, so the downcast holds.
            auto& translation = static_cast<TranslationJob&>(step);
            setPivot(translation.pivot());
            setResult(translation.result());
            succeed();
        },
        true);
}

std::exception_ptr ChosenTranslationJob::stepFailure(std::exception_ptr failure) const
{
    // Without a fallback reason, the engine's own failure stands unchanged.
    if (m_fallbackReason.isEmpty())
        return failure;
    try {
        std::rethrow_exception(failure);
    } catch (const ECancelled&) {
        return failure;
    } catch (const Exception& e) {
        return std::make_exception_ptr(Exception(
            QStringLiteral("%1, y el servicio web falló: %2").arg(m_fallbackReason, vexa::sentenceMiddle(e.message())),
            e.kind(), e.code()));
    } catch (...) {
        return failure;
    }
}
