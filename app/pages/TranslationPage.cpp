/*
 * Builds the translation page and runs its translations. Two language lists and two text boxes
 * share the page's height, with the row of buttons between them. The buttons call translateBox
 * through runWaiting, in one direction or the other. translateBox reads the current settings, asks
 * Services for a job, runs it and writes the result and a status line. m_translating is true while
 * a request waits, so busy() reports it and a second click does nothing. Translation as you type
 * is left to TypingTranslation, which reads the same settings and engines. RouteMarks is made only
 * when the page is first shown.
 */
#include "TranslationPage.h"

#include "AccessibleNaming.h"
#include "Anchors.h"
#include "ChosenTranslationJob.h"
#include "Dialogs.h"
#include "EngineChoice.h"
#include "ErrorGuard.h"
#include "Exception.h"
#include "JobWait.h"
#include "LabelPlacement.h"
#include "Languages.h"
#include "RouteMarks.h"
#include "Services.h"
#include "Translation.h"
#include "TypingTranslation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTextDocument>

namespace {

QComboBox* languageList(QWidget* parent, const char* name, int selected)
{
    // Each entry carries the language code as its data, which translateBox and TypingTranslation
    // read back through currentData().
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // Before anything asks for its accessible interface, which Qt then keeps.
    vexa::nameComboBoxForScreenReaders(box);
    box->setEditable(false);
    box->setIconSize(QSize(16, 11));
    box->setMaxVisibleItems(17);
    for (const Language& language : vexa::languages())
        box->addItem(QIcon(language.flag), language.entry(), language.code);
    // The source list starts on entry 0 and the target list on entry 1.
    box->setCurrentIndex(selected);
    return box;
}

// A memo's text with its lines joined by CR LF, non-breaking spaces kept.
QString memoText(const QPlainTextEdit* memo)
{
    // toRawText keeps non-breaking spaces and separators as they are, where toPlainText would
    // replace them.
    const QString raw = memo->document()->toRawText();
    QString text;
    text.reserve(raw.size());
    for (const QChar c : raw) {
        // Example: "a", paragraph separator, "b" becomes "a\r\nb"; every kind of line break gives
        // the same CR LF.
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
            text += QLatin1String("\r\n");
        else
            text += c;
    }
    return text;
}

} // namespace

TranslationPage::TranslationPage(Services& services, SettingsReader settings, QWidget* parent)
    : ToolPage("tsGTranslator", parent)
    , m_services(services)
    , m_settings(std::move(settings))
{
    // The controls must exist before the names, the connections and TypingTranslation refer to
    // them.
    createControls();

    // Names for screen readers where no caption tells a control apart.
    const struct {
        QWidget* widget;
        QString name;
    } names[] = {
        { this, QStringLiteral("Traducción") },
        { icbIdiomaO, QStringLiteral("Idioma de origen") },
        { mmoOrigen, QStringLiteral("Texto de origen") },
        { icbIdiomaD, QStringLiteral("Idioma de destino") },
        { mmoDestino, QStringLiteral("Texto traducido") },
        { btnTranslateD, QStringLiteral("Traducir el texto traducido al idioma de origen") },
        { btnTranslateO, QStringLiteral("Traducir el texto de origen al idioma de destino") },
        { lStatus, QStringLiteral("Estado de la traducción") },
    };
    for (const auto& n : names)
        n.widget->setAccessibleName(n.name);

    // Each button runs its handler through runWaiting, so waitOver follows every click, even one
    // that fails.
    const std::pair<QPushButton*, void (TranslationPage::*)(QObject*)> presses[] = {
        { btnTranslateO, &TranslationPage::btnTranslateOClick },
        { btnTranslateD, &TranslationPage::btnTranslateDClick },
    };
    for (const auto& [button, handler] : presses) {
        connect(button, &QPushButton::clicked, this,
            [this, button, handler] { runWaiting([&] { (this->*handler)(button); }); });
    }

    // Engines are handed over as a function, so TypingTranslation always reaches the current
    // EngineChoice through m_services.
    m_typing = new TypingTranslation(
        { ckbAlEscribir, mmoOrigen, icbIdiomaO, mmoDestino, icbIdiomaD, lStatus }, m_settings,
        [this]() -> EngineChoice& { return engines(); }, m_translationLimits, this);
}

TranslationPage::~TranslationPage()
{
    // Nothing of Apertium outlives the page.
    stop();
}

void TranslationPage::createControls()
{
    const QFont memoFont = pixelFont(13);

    // Captions name the two lists on screen and, as their buddies, for screen
    // readers. The lists stand right of them, as narrow as their entries
    // allow; the row of the target list moves right with it.
    const QString sourceCaption = QStringLiteral("Origen:");
    const QString targetCaption = QStringLiteral("Destino:");
    lIdiomaO = named(new QLabel(sourceCaption, this), "lIdiomaO");
    icbIdiomaO = languageList(this, "icbIdiomaO", 0);
    const QFontMetrics captionMetrics = lIdiomaO->fontMetrics();
    const int captionWidth
        = qMax(captionMetrics.horizontalAdvance(sourceCaption), captionMetrics.horizontalAdvance(targetCaption));
    // The list starts clear of the widest caption plus the focus frame and one pixel.
    const int listLeft = 4 + captionWidth + kFocusFrameSize + 1;
    constexpr int designedListRight = 4 + 145;
    const int listWidth = qMax(icbIdiomaO->minimumSizeHint().width(), designedListRight - listLeft);
    // Worked example: captions 50 wide give listLeft = 59, and the designed list is 149 - 59 = 90
    // wide. If the entries need 120, listWidth = 120 and shift = 59 + 120 - 149 = 30, so the
    // buttons, status and check box all move 30 to the right. If they need 80, the list keeps 90
    // and shift is 0.
    const int shift = listLeft + listWidth - designedListRight;

    // Grown taller, the page shares the new height between the two boxes:
    // the row between them moves down by half of it.
    constexpr qreal half = 0.5;
    const Qt::Edges left = Qt::LeftEdge;
    anchors().place(icbIdiomaO, QRect(listLeft, 2, listWidth, 23), kDesign);

    mmoOrigen = named(new QPlainTextEdit(this), "mmoOrigen");
    mmoOrigen->setFont(memoFont);
    mmoOrigen->setTabChangesFocus(true);
    mmoOrigen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoOrigen->setPlaceholderText(
        QStringLiteral("Escriba o pegue aquí el texto que quiere traducir y pulse «Traducir >»."));
    // Following the comment above: the source box keeps its top and grows by half the added
    // height, the row in between moves down by half, and the result box starts half lower and
    // reaches the bottom.
    anchors().placeSharing(mmoOrigen, QRect(4, 29, 762, 218), kDesign, Qt::LeftEdge | Qt::RightEdge, 0, half);

    lIdiomaD = named(new QLabel(targetCaption, this), "lIdiomaD");
    icbIdiomaD = languageList(this, "icbIdiomaD", 1);
    anchors().placeSharing(icbIdiomaD, QRect(listLeft, 255, listWidth, 23), kDesign, left, half, half);

    btnTranslateD = named(new QPushButton(QStringLiteral("&< Traducir"), this), "btnTranslateD");
    anchors().placeSharing(btnTranslateD, QRect(172 + shift, 253, 75, 25), kDesign, left, half, half);
    btnTranslateO = named(new QPushButton(QStringLiteral("Traducir &>"), this), "btnTranslateO");
    anchors().placeSharing(btnTranslateO, QRect(257 + shift, 253, 76, 25), kDesign, left, half, half);

    lStatus = named(new QLabel(this), "lStatus");
    vexa::makeLiveStatus(lStatus);
    // Placeholder text gives the label a height for the sizeHint used below.
    lStatus->setText(QStringLiteral("lStatus"));
    lStatus->setFont(pixelFont(11, true));
    setTextColour(lStatus, Qt::red);
    anchors().placeSharing(
        lStatus, QRect(345 + shift, 265, 155, lStatus->sizeHint().height()), kDesign, left, half, half);

    ckbBorrar = named(new QCheckBox(QStringLiteral("&Borrar contenido del destino"), this), "ckbBorrar");
    ckbBorrar->setChecked(true);
    // The layout's width was made for a narrower font: never clip the caption.
    anchors().placeSharing(
        ckbBorrar, QRect(504 + shift, 261, qMax(169, ckbBorrar->sizeHint().width()), 17), kDesign, left, half, half);

    mmoDestino = named(new QPlainTextEdit(this), "mmoDestino");
    mmoDestino->setFont(memoFont);
    mmoDestino->setTabChangesFocus(true);
    mmoDestino->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    anchors().placeSharing(mmoDestino, QRect(4, 284, 762, 195), kDesign, Qt::LeftEdge | Qt::RightEdge, half, 1);

    // In line with the text boxes' left edge.
    lIdiomaO->move(4, 0);
    lIdiomaD->move(4, 0);
    vexa::placeCaption(lIdiomaO, icbIdiomaO, kFocusFrameSize);
    vexa::placeCaption(lIdiomaD, icbIdiomaD, kFocusFrameSize);
    // Anchored only once placeCaption has set its final geometry, so the target caption moves down
    // with its row; the source caption stays at the top.
    anchors().placeSharing(lIdiomaD, lIdiomaD->geometry(), kDesign, left, half, half);
    lIdiomaO->setBuddy(icbIdiomaO);
    lIdiomaD->setBuddy(icbIdiomaD);

    setTabOrder(icbIdiomaO, mmoOrigen);
    setTabOrder(mmoOrigen, icbIdiomaD);
    setTabOrder(icbIdiomaD, btnTranslateD);
    setTabOrder(btnTranslateD, btnTranslateO);
    setTabOrder(btnTranslateO, ckbBorrar);
    setTabOrder(ckbBorrar, mmoDestino);

    // Off by default: it may only be on where Apertium translates the pair.
    ckbAlEscribir = named(new QCheckBox(QStringLiteral("Trad&ucir al escribir"), this), "ckbAlEscribir");
    const int typingWidth = ckbAlEscribir->sizeHint().width();
    // x = 770 - 4 - width leaves 4 pixels to the right edge, which the right anchor keeps as the
    // page widens.
    anchors().place(ckbAlEscribir, QRect(kDesign.width() - 4 - typingWidth, 5, typingWidth, 17), kDesign,
        Qt::TopEdge | Qt::RightEdge);
    // Qt puts the check box right after the source list, ahead of the source box, in the tab
    // chain.
    setTabOrder(icbIdiomaO, ckbAlEscribir);
}

void TranslationPage::showEvent(QShowEvent* event)
{
    ToolPage::showEvent(event);
    // The marks read Apertium's directions, which start-up need not.
    if (event->spontaneous() || m_routeMarks)
        return;
    m_routeMarks = new RouteMarks(
        icbIdiomaO, icbIdiomaD, [this](const QString& from, const QString& to) { return localPivot(from, to); }, this);
    m_routeMarks->update();
    // Run after the marks exist, so both reflect the same settings when the page first appears.
    m_typing->update();
}

void TranslationPage::stop() { m_typing->stop(); }

// TypingTranslation works out its engine again and enables or stops itself to match.
void TranslationPage::settingsChanged() { m_typing->changed(); }

QString TranslationPage::GoogleTranslate(
    const QString& SourceLanguage, const QString& TargetLanguage, const QString& GoogleURL, const QString& Text)
{
    // Uses the same stall, deadline and size limits as the page's other requests, through
    // translateWith.
    WebTranslator web(m_services.http(), GoogleURL);
    return translateWith(web, SourceLanguage, TargetLanguage, Text);
}

void TranslationPage::btnTranslateOClick(QObject*) { translateBox(mmoOrigen, icbIdiomaO, mmoDestino, icbIdiomaD); }

void TranslationPage::btnTranslateDClick(QObject*) { translateBox(mmoDestino, icbIdiomaD, mmoOrigen, icbIdiomaO); }

void TranslationPage::translateBox(QPlainTextEdit* from, QComboBox* fromList, QPlainTextEdit* to, QComboBox* toList)
{
    // A click that reaches us while a request waits (a queued signal, a
    // direct call) must not start a second one.
    if (m_translating)
        return;
    const QString text = memoText(from);
    // The text is checked for emptiness after line breaks are converted, so only a box with no
    // characters at all is refused.
    if (text.isEmpty()) {
        vexa::showMessage(QStringLiteral("Nada que traducir!!"));
        return;
    }
    const QString source = fromList->currentData().toString();
    const Settings settings = m_settings();
    const QString target = settings.targetLanguage(toList->currentData().toString());
    std::unique_ptr<ChosenTranslationJob> job;
    try {
        job = m_services.translate(settings, source, target, text, m_translationLimits);
    } catch (const Exception& e) {
        // Only a bad address becomes a plain message; any other failure goes on to the handler's
        // guard.
        if (e.kind() != FailureKind::InvalidAddress)
            throw;
        vexa::showMessage(e.message());
        return;
    }

    vexa::setStatusText(lStatus, QStringLiteral("Traduciendo..."));
    {
        // The flag holds only while pending events run, so the status text is painted and busy()
        // is true; the rollback clears it at the end of the block.
        const QScopedValueRollback busy(m_translating, true);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    QString result;
    try {
        const QScopedValueRollback busy(m_translating, true);
        vexa::runJob(*job);
        result = job->result();
    } catch (const ECancelled&) {
        vexa::setStatusText(lStatus, QStringLiteral("Traducción cancelada."));
        return;
    } catch (...) {
        // Nothing runs any more: the error box says why.
        vexa::setStatusText(lStatus, QString());
        throw;
    }

    // Example: old text "Hola", result "Hello" and a target called Name give "Hola\r\n* Name
    // \r\nHello"; with an empty old box, just "* Name \r\nHello".
    if (!ckbBorrar->isChecked()) {
        result = QStringLiteral("* ") + vexa::languageNameOfCode(toList->currentData().toString())
            + QStringLiteral(" \r\n") + result;
        const QString old = memoText(to);
        if (!old.isEmpty())
            result = old + QStringLiteral("\r\n") + result;
    }
    to->setPlainText(result);
    QString status;
    if (job->onThisMachine()) {
        // Only a local translation through a pivot language gets a status; every other success
        // clears "Traduciendo...".
        if (const std::optional<QString> pivot = localPivot(source, target); pivot && !pivot->isEmpty())
            status = QStringLiteral("Traducido en este equipo (a través del %1)")
                         .arg(vexa::languageNameOfCode(*pivot).toLower());
    }
    vexa::setStatusText(lStatus, status);
}

QString TranslationPage::translateWith(
    Translator& translator, const QString& source, const QString& target, const QString& text)
{
    // busy() is true while GoogleTranslate waits as well; the rollback clears the flag even when
    // the job throws.
    const QScopedValueRollback busy(m_translating, true);
    const std::unique_ptr<TranslationJob> job = translator.translate(source, target, text, m_translationLimits);
    vexa::runJob(*job);
    return job->result();
}

std::optional<QString> TranslationPage::localPivot(const QString& from, const QString& to)
{
    ApertiumTranslator& local = engines().local();
    if (!local.installed())
        return std::nullopt;
    const Route route = local.route(from, to);
    if (route.isEmpty())
        return std::nullopt;
    // Example: a route of two steps x→y and y→z gives "y"; a single step gives an empty string,
    // meaning direct.
    return route.size() > 1 ? route.first().to : QString();
}

EngineChoice& TranslationPage::engines() { return m_services.engines(); }

void TranslationPage::setTypingPause(std::chrono::milliseconds pause) { m_typing->setPause(pause); }

void TranslationPage::setApertiumModesDirectory(const QString& directory)
{
    // Typing stops before the directory changes, so no running job is left using the old mode
    // files.
    m_typing->stop();
    m_services.setApertiumModesDirectory(directory);
    // The marks exist only after the first show, so before that there is nothing to refresh.
    if (m_routeMarks)
        m_routeMarks->update();
    m_typing->update();
}
