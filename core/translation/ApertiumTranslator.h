#pragma once

#include "ApertiumMode.h"
#include "ApertiumRoutes.h"
#include "Translator.h"

#include <QString>
#include <memory>

class TranslationJob;
class WarmPipelines;

// Translation on this machine with Apertium: the installed directions, read
// from the mode files on first use, and one translation as the chain of
// programs that `apertium -u` would run for plain text, without its script.
// Warm, a route's programs are kept running between translations (see
// WarmPipelines), which gives the same bytes in a few milliseconds instead
// of the programs' start-up each time.
class ApertiumTranslator final : public Translator {
public:
    enum class Pipelines { Warm, Cold };

    static QString defaultModesDirectory();

    explicit ApertiumTranslator(
        const QString& modesDirectory = defaultModesDirectory(), Pipelines pipelines = Pipelines::Warm);
    // The warm pipelines stop with it.
    ~ApertiumTranslator();

    const QString& modesDirectory() const { return m_directory; }
    // Mode files and the plain-text deformatter and reformatter are there.
    bool installed();
    Route route(const QString& from, const QString& to);

    // The route's chain of programs (vexa::routeChain of its modes). Throws
    // Exception for a mode that cannot be read.
    QList<ProcessStage> pipeline(const Route& route) const;

    // "Apertium no está instalado en este equipo"
    static QString notInstalledMessage();
    // "No hay traductor sin conexión de Español a Alemán", from our codes.
    static QString noRouteMessage(const QString& from, const QString& to);
    // "En este equipo no hay traductor de Español a Alemán", where another
    // engine was tried instead.
    static QString noRouteHereMessage(const QString& from, const QString& to);

    QString name() const override;
    Serves serves(const QString& from, const QString& to) override;
    // Throws Exception when Apertium is not installed, has no route between
    // the two or a mode cannot be read.
    std::unique_ptr<TranslationJob> translate(
        const QString& from, const QString& to, const QString& text, const RequestLimits& limits) override;

    // The running pipelines of a warm translator, made on first use.
    WarmPipelines& warmPipelines();

private:
    void load();

    QString m_directory;
    bool m_loaded = false;
    bool m_installed = false;
    RouteTable m_routes;
    Pipelines m_pipelines;
    std::unique_ptr<WarmPipelines> m_warm;
};
