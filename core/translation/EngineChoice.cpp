/*
 * Supplies the labels and tooltips of the engine list, and for each press picks one of three
 * translators held for the session, by setting and language pair. The constructor gives the shared
 * network client to the web and server translators and the modes directory to the local one.
 * translatorFor decides from their serves() answers and throws when the setting leaves no
 * translator.
 */
#include "EngineChoice.h"

#include "Exception.h"

QStringList vexa::engineSettingEntries()
{
    // Index i must match the EngineSetting value i: Automatic, LocalOnly, WebOnly, ApertiumServer.
    return {
        QStringLiteral("Automático: este equipo o el servicio web"),
        QStringLiteral("Sólo en este equipo (Apertium)"),
        QStringLiteral("Sólo el servicio web (Google Translator)"),
        QStringLiteral("Servidor Apertium (APy)"),
    };
}

QStringList vexa::engineSettingDetails()
{
    return {
        QStringLiteral("Traduce en este equipo si hay traductor para los dos idiomas; si no, con el servicio web"),
        QStringLiteral("Traduce sin conexión con Apertium; avisa si no hay traductor para los dos idiomas"),
        QStringLiteral("Envía el texto a la dirección de Google Translator de esta página"),
        QStringLiteral("Envía el texto al servidor Apertium de la dirección de abajo"),
    };
}

EngineChoice::EngineChoice(QNetworkAccessManager& client, const QString& modesDirectory)
    : m_local(modesDirectory)
    , m_web(client)
    , m_server(client)
{
}

Translator& EngineChoice::translatorFor(EngineSetting setting, const QString& from, const QString& to)
{
    switch (setting) {
    case EngineSetting::WebOnly:
        return m_web;
    case EngineSetting::Automatic:
        // An Unknown or No from the local translator sends Automatic to the web translator.
        if (m_local.serves(from, to) == Translator::Serves::Yes)
            return m_local;
        return m_web;
    case EngineSetting::ApertiumServer:
        // Only a known No throws here; Unknown returns the server, and the request itself finds
        // out.
        if (m_server.serves(from, to) == Translator::Serves::No)
            throw Exception(ApertiumServerTranslator::noRouteMessage(from, to));
        return m_server;
    case EngineSetting::LocalOnly:
        // LocalOnly leaves the switch and reaches the checks below. Installation is checked first,
        // so a missing Apertium reports ProgramMissing rather than a missing route.
        break;
    }
    if (!m_local.installed())
        throw Exception(ApertiumTranslator::notInstalledMessage(), FailureKind::ProgramMissing);
    if (m_local.serves(from, to) != Translator::Serves::Yes)
        throw Exception(ApertiumTranslator::noRouteMessage(from, to));
    return m_local;
}
