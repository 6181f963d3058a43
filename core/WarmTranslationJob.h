#pragma once

#include "Translator.h"
#include "WarmPlan.h"

#include <QPointer>
#include <memory>
#include <vector>

class WarmPipeline;
class WarmPipelines;

// One translation through a route's warm pipeline: the text goes through
// the parts of the plan in turn, the warm ones in the pipeline taken from
// the pool, the others as processes of this request, started with it so
// that their start-up overlaps the work. Where the route's pipeline is busy
// with another request, the whole route runs cold. A failure or a kill
// stops the pipeline, and the route's next request starts a fresh one.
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
    struct ColdPart;
    void startColdParts();
    void feed(qsizetype part, const QByteArray& data);
    void coldOutput(ColdPart& part);
    void coldProcessOver(ColdPart& part);
    void stopColdParts();
    void letGoOfPipeline(bool healthy);

    QPointer<WarmPipelines> m_pool;
    QString m_route;
    QList<ChainPart> m_plan;
    QList<ProcessStage> m_coldStages;
    QString m_text;
    QPointer<WarmPipeline> m_pipeline;
    std::vector<std::unique_ptr<ColdPart>> m_coldParts; // by part of the plan; null for a warm one
    qsizetype m_pending = -1; // the warm part whose answer is awaited
    bool m_wentWarm = false;
};
