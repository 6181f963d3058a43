#pragma once

#include "ApertiumMode.h"
#include "ApertiumRoutes.h"
#include "RequestLimits.h"

#include <QString>
#include <memory>

class TranslationJob;
class WarmPipelines;

// Translation on this machine with Apertium: the installed directions, read
// from the mode files on first use, and one translation as the chain of
// programs that `apertium -u` would run for plain text, without its script,
// or through the route's warm pipeline, which gives the same bytes.
class ApertiumTranslator final {
public:
    static QString defaultModesDirectory();

    explicit ApertiumTranslator(const QString& modesDirectory = defaultModesDirectory());
    // The warm pipelines stop with it.
    ~ApertiumTranslator();

    const QString& modesDirectory() const { return m_directory; }
    // Mode files and the plain-text deformatter and reformatter are there.
    bool installed();
    Route route(const QString& from, const QString& to);

    // For each direction of the route: apertium-destxt, the mode's programs
    // and apertium-retxt. Throws Exception for a mode that cannot be read.
    QList<ProcessStage> pipeline(const Route& route) const;
    // Throws Exception for any failure of the chain.
    QString translate(const Route& route, const QString& text, const RequestLimits& limits) const;
    // The same as a job, through the route's warm pipeline. Throws Exception
    // for a mode that cannot be read.
    std::unique_ptr<TranslationJob> translationJob(
        const Route& route, const QString& text, const RequestLimits& limits);
    WarmPipelines& warmPipelines();

private:
    void load();

    QString m_directory;
    bool m_loaded = false;
    bool m_installed = false;
    RouteTable m_routes;
    std::unique_ptr<WarmPipelines> m_warm;
};
