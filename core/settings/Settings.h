#pragma once

#include "DictionarySetting.h"
#include "EngineChoice.h"
#include "GrammarCheck.h"

#include <QString>
#include <functional>

// What the pages and engines read of the settings: the services' addresses
// and the choices among engines and dictionaries, each as the settings page
// shows it. Every run starts from these defaults; nothing is stored.
struct Settings {
    QString translatorAddress = QStringLiteral("http://translate.google.es/translate_t");
    QString checkerAddress = QStringLiteral("http://stilus.daedalus.es/stilus-es.php");
    // The word looked up is appended to it.
    QString academyAddress = QStringLiteral("http://buscon.rae.es/draeI/SrvltGUIBusUsual?origen=RAE&LEMA=");
    // A target language code that overrides the target list; empty: the list's.
    QString manualLanguage;

    EngineSetting engine = EngineSetting::Automatic;
    QString apertiumServer;

    QString languageToolServer = QStringLiteral("https://api.languagetool.org/v2");
    QString motherTongue = QStringLiteral("es");
    bool languageToolPublic = true;

    DictionarySetting dictionary = DictionarySetting::Automatic;
    QString dictServer; // empty: no DICT server is asked

    bool operator==(const Settings&) const = default;

    // The code a translation goes to when the target list shows `listed`.
    QString targetLanguage(const QString& listed) const;
    // The LanguageTool server the checks go to.
    GrammarServer grammarServer() const;
};

// How a page or an engine reads the settings, at the moment of use.
using SettingsReader = std::function<Settings()>;
