#pragma once

#include "ApertiumServerTranslator.h"
#include "ApertiumTranslator.h"
#include "WebTranslator.h"

#include <QString>
#include <QStringList>

class QNetworkAccessManager;

// The entries of the engine list on the settings page, in this order.
enum class EngineSetting { Automatic, LocalOnly, WebOnly, ApertiumServer };

namespace vexa {

QStringList engineSettingEntries();
// What each entry does, in the same order: short entries fit a narrow
// window, and the list shows these as their tooltips.
QStringList engineSettingDetails();

} // namespace vexa

// The three translators of the translation page, kept for the session (the
// server's pairs with them), and the choice among them for one press.
class EngineChoice final {
public:
    explicit EngineChoice(
        QNetworkAccessManager& client, const QString& modesDirectory = ApertiumTranslator::defaultModesDirectory());

    ApertiumTranslator& local() { return m_local; }
    // Their addresses are the settings page's at the moment of the press.
    WebTranslator& web() { return m_web; }
    ApertiumServerTranslator& server() { return m_server; }

    // The translator that answers a press between two codes. Automatic takes
    // this machine's translator where it has a route, the web translator
    // otherwise. Throws Exception saying why when the setting allows none:
    // no Apertium or no route for local only, a server known not to have
    // the pair.
    Translator& translatorFor(EngineSetting setting, const QString& from, const QString& to);

private:
    ApertiumTranslator m_local;
    WebTranslator m_web;
    ApertiumServerTranslator m_server;
};
