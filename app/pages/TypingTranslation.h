#pragma once

#include "RequestLimits.h"
#include "Settings.h"
#include "TranslationAsYouType.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class EngineChoice;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class Translator;

// "Traducir al escribir" on the translation page: while the check box is on,
// the upper box is translated into the lower one a moment after each change,
// by this machine's Apertium or an Apertium server, never the web service,
// which would get every pause. The box is enabled only where one of those
// translates the chosen languages; its tooltip says why not.
class TypingTranslation final : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QCheckBox* box;
        QPlainTextEdit* from;
        QComboBox* fromList;
        QPlainTextEdit* to;
        QComboBox* toList;
        QLabel* status;
    };

    // `settings` (engine, manual code, Apertium server) and `limits` are
    // read at each request.
    TypingTranslation(const Controls& controls, SettingsReader settings, std::function<EngineChoice&()> engines,
        const RequestLimits& limits, QObject* parent = nullptr);

    void setPause(std::chrono::milliseconds pause) { m_typing.setDelay(pause); }

    // Whether the box can be used now; reads Apertium's modes on first call.
    void update();
    // Nothing more runs.
    void stop() { m_typing.stop(); }
    // The languages, the engine or the settings it reads have changed.
    void changed();

private:
    struct Choice {
        Translator* translator = nullptr;
        QString from;
        QString to;
        QString whyNot; // when there is no translator
    };
    Choice choice();

    Controls m_controls;
    SettingsReader m_settings;
    std::function<EngineChoice&()> m_engines;
    const RequestLimits& m_limits;
    TranslationAsYouType m_typing;
};
