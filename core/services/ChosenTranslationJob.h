#pragma once

#include "Translator.h"

#include <memory>

// A translation by the engine that the settings chose for a pair, with the
// engine's own job as its one step. Where the automatic choice fell back on
// the web translator because this machine cannot translate the pair, a
// failure of the web names both reasons.
class ChosenTranslationJob final : public TranslationJob {
    Q_OBJECT
public:
    // `fallbackReason`: why this machine did not translate; empty when the
    // engine was not a fallback.
    ChosenTranslationJob(std::unique_ptr<TranslationJob> engineJob, bool onThisMachine, const QString& fallbackReason);
    ~ChosenTranslationJob() override;

    // Apertium on this machine translates, not a server or the web.
    bool onThisMachine() const { return m_onThisMachine; }

protected:
    void run() override;
    void release() override { }
    std::exception_ptr stepFailure(std::exception_ptr failure) const override;

private:
    std::unique_ptr<TranslationJob> m_engineJob; // until it runs
    bool m_onThisMachine;
    QString m_fallbackReason;
};
