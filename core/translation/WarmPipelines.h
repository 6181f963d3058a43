#pragma once

#include "WarmPlan.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <list>
#include <memory>

class QTimer;
class WarmPipeline;

// The warm pipelines of this machine's translator, by route: at most
// `routes` of them, the ones used last; one left idle for `idle` is stopped.
// A pipeline serves one request at a time: it is taken for it and given
// back, or discarded when the request failed or was cancelled.
class WarmPipelines final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kIdle = std::chrono::minutes(2);
    static constexpr int kRoutes = 2;

    explicit WarmPipelines(std::chrono::milliseconds idle = kIdle, int routes = kRoutes, QObject* parent = nullptr);
    // Every process is ended and reaped.
    ~WarmPipelines() override;

    // The pipeline of route `key`, running `plan`, started if none runs; it
    // stops the one used longest ago where the bound would be passed. Null
    // while the route's pipeline serves another request, or every other one
    // does: the request goes without. Throws Exception when a program is
    // not there.
    WarmPipeline* take(const QString& key, const QList<ChainPart>& plan);
    // A request is over and the pipeline is ready for the next.
    void giveBack(WarmPipeline* pipeline);
    // Stops the pipeline at once: its request failed or was cancelled.
    void discard(WarmPipeline* pipeline);

    // The routes whose pipelines run, the last used first.
    QStringList routes() const;
    QList<qint64> processIds() const;

private:
    struct Entry;
    using Entries = std::list<std::unique_ptr<Entry>>;
    Entries::iterator find(const WarmPipeline* pipeline);
    void remove(Entries::iterator entry);

    std::chrono::milliseconds m_idle;
    int m_routes;
    Entries m_entries; // the last used first
};
