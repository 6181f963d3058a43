/*
 * Drives translation as you type for the translation page's controls. TranslationAsYouType gets a
 * request factory that yields an empty Request unless choice() finds a translator and the check
 * box is both checked and enabled. Edits to the source box, the check box and both language lists
 * feed m_typing. Its translated and failed signals write the result box and the status label.
 * choice() reads the settings and engines anew on every call, so each request follows the settings
 * of that moment.
 */
#include "TypingTranslation.h"

#include "AccessibleNaming.h"
#include "ApertiumTranslator.h"
#include "EngineChoice.h"
#include "Languages.h"
#include "Settings.h"
#include "Translator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

TypingTranslation::TypingTranslation(const Controls& controls, SettingsReader settings,
    std::function<EngineChoice&()> engines, const RequestLimits& limits, QObject* parent)
    : QObject(parent)
    , m_controls(controls)
    , m_settings(std::move(settings))
    , m_engines(std::move(engines))
    , m_limits(limits)
    , m_typing([this] {
        const Choice chosen = choice();
        if (!chosen.translator || !m_controls.box->isChecked() || !m_controls.box->isEnabled())
            return TranslationAsYouType::Request {};
        // The text is captured by value when the request is made, so later typing does not change
        // a request already made.
        return TranslationAsYouType::Request { [chosen, text = m_controls.from->toPlainText(), this] {
                                                  return chosen.translator->translate(
                                                      chosen.from, chosen.to, text, m_limits);
                                              },
            chosen.translator->name() };
    })
{
    connect(m_controls.from, &QPlainTextEdit::textChanged, this, [this] {
        // Edits count only while the box is checked; otherwise nothing is queued.
        if (m_controls.box->isChecked())
            m_typing.changed();
    });
    connect(m_controls.box, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_typing.changed();
        else
            m_typing.stop();
    });
    // A new language pair goes through changed(), which re-checks whether typing can go on before
    // the route is renewed.
    for (QComboBox* list : { m_controls.fromList, m_controls.toList })
        connect(list, &QComboBox::currentIndexChanged, this, &TypingTranslation::changed);

    connect(&m_typing, &TranslationAsYouType::translated, this,
        [this](const QString& text, const QString& engine, const QString& pivot) {
            // The whole answer in place of the old one: no heading, nothing kept.
            if (m_controls.to->toPlainText() != text)
                m_controls.to->setPlainText(text);
            // The engine is told apart by name: the local translator's name means this machine,
            // and any other name means the server.
            QString status = engine == m_engines().local().name()
                ? QStringLiteral("Traducido en este equipo")
                : QStringLiteral("Traducido por el servidor Apertium");
            if (!pivot.isEmpty())
                status += QStringLiteral(" (a través del %1)").arg(vexa::languageNameOfCode(pivot).toLower());
            vexa::setStatusText(m_controls.status, status);
        });
    connect(&m_typing, &TranslationAsYouType::failed, this,
        [this](const QString& message) { vexa::setStatusText(m_controls.status, message); });
}

TypingTranslation::Choice TypingTranslation::choice()
{
    const Settings settings = m_settings();
    Choice chosen;
    chosen.from = m_controls.fromList->currentData().toString();
    chosen.to = settings.targetLanguage(m_controls.toList->currentData().toString());
    const QString from = vexa::languageNameOfCode(chosen.from);
    const QString to = vexa::languageNameOfCode(chosen.to);
    EngineChoice& engines = m_engines();
    switch (settings.engine) {
    case EngineSetting::WebOnly:
        // Web-only settings never give a translator, so the check box stays disabled and the
        // tooltip gives the reason.
        chosen.whyNot = QStringLiteral("Al escribir se traduce sólo con Apertium, en este equipo o en un servidor: "
                                       "el servicio web recibiría cada pausa");
        break;
    case EngineSetting::ApertiumServer: {
        ApertiumServerTranslator& server = engines.server();
        // The base is set from the trimmed setting on every choice, so a new address takes effect
        // at the next check.
        server.setBase(settings.apertiumServer.trimmed());
        if (server.base().isEmpty())
            chosen.whyNot = ApertiumServerTranslator::missingAddressMessage();
        else if (server.serves(chosen.from, chosen.to) == Translator::Serves::No)
            chosen.whyNot = QStringLiteral("El servidor Apertium no traduce de %1 a %2").arg(from, to);
        else
            chosen.translator = &server;
        break;
    }
    case EngineSetting::Automatic:
    case EngineSetting::LocalOnly: {
        // Automatic would fall back to the web, which typing never uses.
        ApertiumTranslator& local = engines.local();
        if (!local.installed())
            chosen.whyNot = ApertiumTranslator::notInstalledMessage();
        else if (local.serves(chosen.from, chosen.to) != Translator::Serves::Yes)
            chosen.whyNot = ApertiumTranslator::noRouteHereMessage(chosen.from, chosen.to);
        else
            chosen.translator = &local;
        break;
    }
    }
    return chosen;
}

void TypingTranslation::update()
{
    const Choice chosen = choice();
    // The box is enabled only with a translator, and the tooltip then says which one, or else why
    // not.
    m_controls.box->setEnabled(chosen.translator);
    QString tip = chosen.whyNot;
    if (chosen.translator)
        tip = chosen.translator == &m_engines().local()
            ? QStringLiteral("Traduce en este equipo mientras escribe")
            : QStringLiteral("Traduce con el servidor Apertium mientras escribe");
    m_controls.box->setToolTip(tip);
}

void TypingTranslation::changed()
{
    update();
    // Checked and enabled renews the route; anything else stops whatever is pending or running.
    if (m_controls.box->isChecked() && m_controls.box->isEnabled())
        m_typing.routeChanged();
    else
        m_typing.stop();
}
