#pragma once

#include "Translator.h"
#include "WarmPlan.h"

#include <QPointer>

class WarmPipeline;
class WarmPipelines;

// One translation through a route's warm pipeline, taken from the pool for
// the request. Where the route's pipeline is busy with another request, the
// route runs cold for this one. A failure or a kill stops the pipeline, and
// the route's next request starts a fresh one.
class WarmTranslationJob final : public TranslationJob {
    Q_OBJECT
public:
    // `coldStages`: the same route as one cold chain.
    WarmTranslationJob(WarmPipelines& pool, const QString& route, const QList<ChainPart>& plan,
        const QList<ProcessStage>& coldStages, const QString& text, const QString& pivot = {},
        QObject* parent = nullptr);
    ~WarmTranslationJob() override;

    // Whether the request went through a warm pipeline (false when it ran
    // cold), once it has run.
    bool wentWarm() const { return m_wentWarm; }

protected:
    void run() override;
    void release() override;
    QString peerName() const override;
    QString overdueMessage() const override;

private:
    void letGo(bool healthy);

    QPointer<WarmPipelines> m_pool;
    QString m_route;
    QList<ChainPart> m_plan;
    QList<ProcessStage> m_coldStages;
    QString m_text;
    QPointer<WarmPipeline> m_pipeline;
    bool m_own = false; // a cold pipeline of this request alone
    bool m_wentWarm = false;
};
