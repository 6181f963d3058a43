#pragma once

#include "RequestLimits.h"
#include "ToolPage.h"

#include <chrono>
#include <memory>
#include <optional>

class EngineChoice;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class RouteMarks;
class Services;
class Translator;
class TypingTranslation;

// The translation page: a source box and a result box with their language
// lists, translation in either direction by the engine the settings choose,
// and translation as you type.
class TranslationPage final : public ToolPage {
    Q_OBJECT
public:
    TranslationPage(Services& services, SettingsReader settings, QWidget* parent);
    ~TranslationPage() override;

    bool busy() const override { return m_translating; }

    // One translation request; throws on any failure.
    QString GoogleTranslate(
        const QString& SourceLanguage, const QString& TargetLanguage, const QString& GoogleURL, const QString& Text);
    // How long a translation request may go without progress (30 s), how
    // long it may take in all (120 s) and how large a reply may be (16 MB).
    void setTranslationStallLimit(std::chrono::milliseconds limit) { m_translationLimits.stall = limit; }
    void setTranslationDeadline(std::chrono::milliseconds limit) { m_translationLimits.deadline = limit; }
    void setTranslationSizeLimit(qint64 bytes) { m_translationLimits.maxBodyBytes = bytes; }
    // The pause after the last change before translation as you type (300 ms).
    void setTypingPause(std::chrono::milliseconds pause);
    // Where the translator on this machine finds Apertium's mode files.
    void setApertiumModesDirectory(const QString& directory);

    void btnTranslateOClick(QObject* Sender);
    void btnTranslateDClick(QObject* Sender);
    // The engine, the manual code or the Apertium server has changed.
    void settingsChanged();
    // Nothing of Apertium runs any more.
    void stop();

    QLabel* lIdiomaO = nullptr; // caption of icbIdiomaO
    QComboBox* icbIdiomaO = nullptr;
    QPlainTextEdit* mmoOrigen = nullptr;
    QLabel* lIdiomaD = nullptr; // caption of icbIdiomaD
    QComboBox* icbIdiomaD = nullptr;
    QPushButton* btnTranslateD = nullptr;
    QPushButton* btnTranslateO = nullptr;
    QLabel* lStatus = nullptr;
    QCheckBox* ckbBorrar = nullptr;
    QCheckBox* ckbAlEscribir = nullptr;
    QPlainTextEdit* mmoDestino = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void translateBox(QPlainTextEdit* from, QComboBox* fromList, QPlainTextEdit* to, QComboBox* toList);
    QString translateWith(Translator& translator, const QString& source, const QString& target, const QString& text);
    EngineChoice& engines();
    // Our code of the language a translation on this machine goes through:
    // empty when direct, nothing when there is no translator.
    std::optional<QString> localPivot(const QString& from, const QString& to);

    Services& m_services;
    SettingsReader m_settings;
    RequestLimits m_translationLimits;
    RouteMarks* m_routeMarks = nullptr; // made when the page is first shown
    TypingTranslation* m_typing = nullptr;
    bool m_translating = false; // a request is waiting for its reply
};
