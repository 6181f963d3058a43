/*
 * load() scans the modes directory once: the route table comes from the file names, and installed
 * from there being a mode and both plain-text programs on PATH. translate reads the route's mode
 * files and builds the cold chain with routeChain. It makes a WarmTranslationJob when pipelines
 * are warm and the warm plan has a warm part; otherwise it makes a ChainTranslationJob that runs
 * the whole chain once. The translator owns the WarmPipelines and creates them on first need.
 */
#include "ApertiumTranslator.h"

#include "Exception.h"
#include "Languages.h"
#include "ProcessChainJob.h"
#include "WarmPipelines.h"
#include "WarmTranslationJob.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

namespace {

// The chain of the route as the one step of a translation.
class ChainTranslationJob final : public TranslationJob {
public:
    ChainTranslationJob(const QList<ProcessStage>& stages, const QString& text, const QString& pivot)
        : m_stages(stages)
        , m_text(text)
    {
        setPivot(pivot);
    }

protected:
    void run() override
    {
        // The text goes in as UTF-8 bytes, and the chain's output is read back as UTF-8.
        runStep(
            std::make_unique<ProcessChainJob>(m_stages, m_text.toUtf8(), vexa::apertiumEngineName()),
            [this](Job& step) {
                setResult(QString::fromUtf8(static_cast<ProcessChainJob&>(step).takeOutput()));
                succeed();
            },
            true);
    }
    void release() override { }
    QString peerName() const override { return vexa::apertiumEngineName(); }

private:
    QList<ProcessStage> m_stages;
    QString m_text;
};

} // namespace

QString ApertiumTranslator::defaultModesDirectory() { return QStringLiteral("/usr/share/apertium/modes"); }

ApertiumTranslator::ApertiumTranslator(const QString& modesDirectory, Pipelines pipelines)
    : m_directory(modesDirectory)
    , m_pipelines(pipelines)
{
}

ApertiumTranslator::~ApertiumTranslator() = default;

void ApertiumTranslator::load()
{
    // m_loaded is set before the scan, and later calls return early, so modes installed afterwards
    // are not seen by this translator.
    if (m_loaded)
        return;
    m_loaded = true;
    // Names are sorted, so when two names map to one direction, the first alphabetically stays.
    // "es-en" is kept over "spa-eng".
    QStringList names = QDir(m_directory).entryList({ QStringLiteral("*.mode") }, QDir::Files, QDir::Name);
    // Removes ".mode", which is five characters.
    for (QString& name : names)
        name.chop(5);
    m_routes = RouteTable::fromModeNames(names);
    m_installed = !names.isEmpty() && !QStandardPaths::findExecutable(vexa::textDeformatter()).isEmpty()
        && !QStandardPaths::findExecutable(vexa::textReformatter()).isEmpty();
}

bool ApertiumTranslator::installed()
{
    load();
    return m_installed;
}

Route ApertiumTranslator::route(const QString& from, const QString& to)
{
    load();
    return m_routes.route(from, to);
}

QList<ProcessStage> ApertiumTranslator::pipeline(const Route& route) const
{
    QList<QList<ProcessStage>> modes;
    for (const RouteStep& step : route)
        modes.append(vexa::readModeFile(m_directory, step.name));
    return vexa::routeChain(modes);
}

QString ApertiumTranslator::notInstalledMessage()
{
    return QStringLiteral("Apertium no está instalado en este equipo");
}

QString ApertiumTranslator::noRouteMessage(const QString& from, const QString& to)
{
    return QStringLiteral("No hay traductor sin conexión de %1 a %2")
        .arg(vexa::languageNameOfCode(from), vexa::languageNameOfCode(to));
}

QString ApertiumTranslator::noRouteHereMessage(const QString& from, const QString& to)
{
    return QStringLiteral("En este equipo no hay traductor de %1 a %2")
        .arg(vexa::languageNameOfCode(from), vexa::languageNameOfCode(to));
}

QString ApertiumTranslator::name() const { return vexa::apertiumEngineName(); }

Translator::Serves ApertiumTranslator::serves(const QString& from, const QString& to)
{
    // The answer comes from local files, so it is never Unknown.
    return installed() && !route(from, to).isEmpty() ? Serves::Yes : Serves::No;
}

std::unique_ptr<TranslationJob> ApertiumTranslator::translate(
    const QString& from, const QString& to, const QString& text, const RequestLimits& limits)
{
    if (!installed())
        throw Exception(notInstalledMessage(), FailureKind::ProgramMissing);
    const Route way = route(from, to);
    if (way.isEmpty())
        throw Exception(noRouteMessage(from, to));
    // For two steps, the middle language is the pivot shown to the user.
    const QString pivot = way.size() > 1 ? way.first().to : QString();
    QList<QList<ProcessStage>> modes;
    QStringList names;
    for (const RouteStep& step : way) {
        // Every mode file is read before any job exists, so an unreadable mode throws from here.
        modes.append(vexa::readModeFile(m_directory, step.name));
        names.append(step.name);
    }
    // The cold chain is always built, and the warm job also receives it.
    const QList<ProcessStage> cold = vexa::routeChain(modes);
    std::unique_ptr<TranslationJob> job;
    if (m_pipelines == Pipelines::Warm) {
        const QList<ChainPart> plan = vexa::warmPlan(modes);
        // A route whose every program must start afresh gains nothing warm.
        if (std::any_of(
                plan.cbegin(), plan.cend(), [](const ChainPart& part) { return part.kind == ChainPart::Kind::Warm; }))
            job = std::make_unique<WarmTranslationJob>(
                warmPipelines(), names.join(QLatin1Char('|')), plan, cold, text, pivot);
    }
    // Reached when pipelines are cold or the plan has no warm part.
    if (!job)
        job = std::make_unique<ChainTranslationJob>(cold, text, pivot);
    job->setLimits(limits);
    job->setDescription(QStringLiteral("Traduciendo con Apertium (%1 > %2)...")
                            .arg(vexa::languageNameOfCode(from), vexa::languageNameOfCode(to)));
    return job;
}

WarmPipelines& ApertiumTranslator::warmPipelines()
{
    // Created on the first call, after which the same instance serves later translations.
    if (!m_warm)
        m_warm = std::make_unique<WarmPipelines>();
    return *m_warm;
}
