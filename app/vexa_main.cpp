#include "vexa_main.h"

#include "AccessibleNaming.h"
#include "Anchors.h"
#include "CKeysOnForm.h"
#include "ClickLabel.h"
#include "DesktopShell.h"
#include "Dialogs.h"
#include "DictClient.h"
#include "EditActions.h"
#include "EmbeddedBrowsers.h"
#include "ErrorGuard.h"
#include "Exception.h"
#include "FileNameEdit.h"
#include "FormSize.h"
#include "GrammarCheck.h"
#include "GrammarContextMenu.h"
#include "GrammarMarks.h"
#include "Icons.h"
#include "JobProgress.h"
#include "JobWait.h"
#include "LabelPlacement.h"
#include "Languages.h"
#include "LayoutFit.h"
#include "LocalDictionary.h"
#include "PFocusHelper.h"
#include "RouteMarks.h"
#include "SpellCheck.h"
#include "SpellContextMenu.h"
#include "SpellDictionaries.h"
#include "Translation.h"
#include "TypingTranslation.h"
#include "UrlEscaping.h"
#include "WebBrowser.h"
#include "WebModule.h"
#include "WebModuleLoader.h"
#include "func_for_html.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Client size of a page as the layout was drawn; anchored controls keep their
// distance to its right and bottom edges.
constexpr QSize kPageDesign(770, 482);
constexpr QSize kClientDesign(778, 576);
// Menu bar height the stored window size allows for.
constexpr int kMenuDesignHeight = 20;
// Width of the focus frame around the focused control; captions keep clear of it.
constexpr int kFocusFrameSize = 4;

const QColor kLinkColour(17, 102, 170);
const QColor kSettingsColour(0, 64, 128);

const QString kDefaultTranslateUrl = QStringLiteral("http://translate.google.es/translate_t");
const QString kDefaultStilusUrl = QStringLiteral("http://stilus.daedalus.es/stilus-es.php");
const QString kDefaultRaeUrl = QStringLiteral("http://buscon.rae.es/draeI/SrvltGUIBusUsual?origen=RAE&LEMA=");
const QString kStilusHost = QStringLiteral("Stilus.daedalus.es");
const QString kDefaultLanguageToolUrl = QStringLiteral("https://api.languagetool.org/v2");

// A DICT server answers a word in a moment or not at all.
const RequestLimits kDictLimits { std::chrono::seconds(15), std::chrono::seconds(30), qint64(4) << 20 };

QFont pixelFont(int pixels, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

QComboBox* languageList(QWidget* parent, const char* name, int selected)
{
    auto* box = named(new QComboBox(parent), name);
    // Before anything asks for its accessible interface, which Qt then keeps.
    vexa::nameComboBoxForScreenReaders(box);
    box->setEditable(false);
    box->setIconSize(QSize(16, 11));
    box->setMaxVisibleItems(17);
    for (const Language& language : vexa::languages())
        box->addItem(QIcon(language.flag), language.entry(), language.code);
    box->setCurrentIndex(selected);
    return box;
}

// A memo's text with its lines joined by CR LF, non-breaking spaces kept.
QString memoText(const QPlainTextEdit* memo)
{
    const QString raw = memo->document()->toRawText();
    QString text;
    text.reserve(raw.size());
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
            text += QLatin1String("\r\n");
        else
            text += c;
    }
    return text;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QPoint& at)
{
    auto* l = named(new QLabel(text, parent), name);
    l->adjustSize();
    l->move(at);
    return l;
}

// A group of the settings page, as wide as the page whatever its width.
constexpr int kSettingsGroupWidth = 765;

QGroupBox* settingsGroup(
    QWidget* page, vexa::Anchors& anchors, const char* name, const QString& caption, int top, int height)
{
    auto* box = named(new QGroupBox(caption, page), name);
    box->setFont(pixelFont(13));
    setTextColour(box, kSettingsColour);
    anchors.place(
        box, QRect(4, top, kSettingsGroupWidth, height), kPageDesign, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    return box;
}

// The box of a settings row: a narrower window narrows it, and never cuts
// what stands right of it.
void placeSettingsBox(vexa::Anchors& anchors, QWidget* control, int top, int groupHeight)
{
    anchors.place(control, QRect(249, top, 462, 24), QSize(kSettingsGroupWidth, groupHeight),
        Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
}

} // namespace

TfSYS_HID::TfSYS_HID(QWidget* parent)
    : QMainWindow(parent)
    , m_anchors(new vexa::Anchors(this))
    , m_grammarSession(std::make_unique<GrammarSession>())
{
    vexa::installAccessibility();
    setObjectName(QStringLiteral("fSYS_HID"));
    setWindowTitle(vexa::applicationTitle());
    setFont(pixelFont(11));
    setAttribute(Qt::WA_QuitOnClose);

    m_jobProgress = std::make_unique<JobProgress>(this);
    IdHTTP = named(new QNetworkAccessManager(this), "IdHTTP");
    IdHTTP->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    IdHTTP->setCookieJar(new QNetworkCookieJar(IdHTTP));

    createActions();
    createMenuAndToolBar();

    pcTools = named(new QTabWidget(this), "pcTools");
    pcTools->setDocumentMode(true);
    pcTools->setIconSize(QSize(22, 22));
    setCentralWidget(pcTools);
    createStartPage();
    createTranslationPage();
    createStilusPage();
    createRaePage();
    createSettingsPage();
    pcTools->setCurrentWidget(tsInicio);

    // Enter presses the focused button, as Space does, as on other desktops.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(true);
    // F10 opens the menu bar, as on other desktops.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, MainMenu1,
        [this] { MainMenu1->setActiveAction(MainMenu1->actions().constFirst()); });

    KeysOnForm1 = named(new TKeysOnForm(this), "KeysOnForm1");
    KeysOnForm1->setPriorControlOnALTLeft(true);
    KeysOnForm1->setNextControlOnALTRight(true);

    m_editActions = new EditActions(this, EditCopy1, EditCut1, EditPaste1, EditSelectAll1, acUndo);
    connectHandlers();
    describeForAssistiveTechnology();
    createSpellCheck();

    PFocusHelper1 = named(new TPFocusHelper(this), "PFocusHelper1");
    PFocusHelper1->setColor(QColor(0, 255, 0));
    PFocusHelper1->setSize(kFocusFrameSize);
    PFocusHelper1->setBlur(3);
    PFocusHelper1->setRounding(5);
    PFocusHelper1->setOpacity(230);
    PFocusHelper1->setGlyphPosition(gpAfterControl);
    PFocusHelper1->setControlTag(0);
    PFocusHelper1->setIncludeControls(
        { icEdit, icListBox, icComboBox, icDateTimePicker, icButton, icDBLookupComboBox, icRadioGroup });

    // A page may shrink only as far as every control on it stays whole.
    for (int i = 0; i < pcTools->count(); ++i) {
        QWidget* page = pcTools->widget(i);
        page->setMinimumSize(vexa::smallestFittingSize(page, kPageDesign, *m_anchors, kFocusFrameSize));
    }

    resize(kClientDesign.width(), kClientDesign.height() + kMenuDesignHeight);
    Loaded();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfSYS_HID::~TfSYS_HID()
{
    // Nothing of Apertium outlives the window.
    m_typing->stop();
    // Pages and the windows they opened go before the profile they run on.
    m_browsers.reset();
    wbStilus = nullptr;
    wbRae = nullptr;
}

void TfSYS_HID::createActions()
{
    struct ActionInfo {
        QAction*& action;
        const char* name;
        QString caption;
        QString category;
        QString hint;
        int image;
        QKeySequence shortcut;
    };
    const QString edicion = QStringLiteral("Ediccion");
    const ActionInfo actionInfos[] = {
        { acUndo, "acUndo", QStringLiteral("&Deshacer"), edicion, QStringLiteral("Deshacer|Rehacer la última acción"),
            6, QKeySequence(Qt::CTRL | Qt::Key_Z) },
        { EditCopy1, "EditCopy1", QStringLiteral("&Copiar"), edicion,
            QStringLiteral("Copia lo seleccionado y lo coloca en el Portapapeles"), 3, {} },
        { EditCut1, "EditCut1", QStringLiteral("Cor&tar"), edicion,
            QStringLiteral("Corta lo seleccionado y lo coloca en el Portapapeles"), 4, {} },
        { EditPaste1, "EditPaste1", QStringLiteral("&Pegar"), edicion,
            QStringLiteral("Pega el contenido del Portapapeles"), 5, {} },
        { EditSelectAll1, "EditSelectAll1", QStringLiteral("Seleccionar Todo"), edicion,
            QStringLiteral("Seleccionar todo"), -1, {} },
        { acCerrarForm, "acCerrarForm", QStringLiteral("Cerrar Formulario"), QStringLiteral("Acciones"),
            QStringLiteral("Cerrar el Formulario Activo"), 2, QKeySequence(Qt::CTRL | Qt::Key_Q) },
    };
    for (const ActionInfo& s : actionInfos) {
        s.action = named(new QAction(s.caption, this), s.name);
        s.action->setProperty("category", s.category);
        s.action->setProperty("hint", s.hint);
        s.action->setProperty("imageIndex", s.image);
        s.action->setStatusTip(s.hint);
        if (s.image >= 0)
            s.action->setIcon(ilIconos(IconIndex(s.image)));
        if (!s.shortcut.isEmpty()) {
            s.action->setShortcut(s.shortcut);
            s.action->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(s.action);
    }
}

void TfSYS_HID::createMenuAndToolBar()
{
    MainMenu1 = named(menuBar(), "MainMenu1");
    // Access keys that no tab, button or check box of any page uses.
    miAcciones = named(MainMenu1->addMenu(QStringLiteral("&Acciones")), "miAcciones");
    CerrarFormulario1 = acCerrarForm;
    miAcciones->addAction(CerrarFormulario1);
    Edicin1 = named(MainMenu1->addMenu(QStringLiteral("&Edición")), "Edicin1");
    Copiar1 = EditCopy1;
    Cortar1 = EditCut1;
    Pegar1 = EditPaste1;
    SeleccionarTodo1 = EditSelectAll1;
    Deshacer1 = acUndo;
    for (QAction* a : { Copiar1, Cortar1, Pegar1, SeleccionarTodo1, Deshacer1 })
        Edicin1->addAction(a);
    Edicin1->addSeparator();
    RevisarOrtografia1 = named(new QAction(QStringLiteral("&Revisar ortografía"), this), "RevisarOrtografia1");
    RevisarOrtografia1->setCheckable(true);
    RevisarOrtografia1->setChecked(true);
    Edicin1->addAction(RevisarOrtografia1);
    RevisarGramatica1 = named(new QAction(QStringLiteral("Revisar &gramática"), this), "RevisarGramatica1");
    // F7, the key office programs check spelling and grammar with; no other
    // key of this window uses it.
    RevisarGramatica1->setShortcut(QKeySequence(Qt::Key_F7));
    RevisarGramatica1->setShortcutContext(Qt::WindowShortcut);
    addAction(RevisarGramatica1);
    Edicin1->addAction(RevisarGramatica1);

    ToolBar1 = named(new QToolBar(this), "ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(22, 22));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    auto button = [this](QAction* action, const char* name) {
        ToolBar1->addAction(action);
        auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action));
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(29, 28);
        b->installEventFilter(this); // hints are stored, never shown
        return b;
    };
    auto separator = [this](const char* name) {
        auto* gap = named(new QWidget(ToolBar1), name);
        gap->setFixedSize(10, 28);
        ToolBar1->addWidget(gap);
        return gap;
    };
    ToolButton1 = button(acCerrarForm, "ToolButton1");
    ToolButton2 = separator("ToolButton2");
    ToolButton4 = button(EditCopy1, "ToolButton4");
    ToolButton3 = button(EditCut1, "ToolButton3");
    ToolButton5 = button(EditPaste1, "ToolButton5");
    ToolButton8 = separator("ToolButton8");
    ToolButton9 = button(acUndo, "ToolButton9");
}

void TfSYS_HID::createStartPage()
{
    tsInicio = named(new QWidget, "tsInicio");
    pcTools->addTab(tsInicio, ilIconos(IconIndex::Logo), QStringLiteral("Tavolin "));
    Panel1 = named(new QFrame(tsInicio), "Panel1");
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    m_anchors->place(
        Panel1, QRect(QPoint(), kPageDesign), kPageDesign, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    const Qt::Edges ltr = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;
    iLogo = named(new ClickLabel(Panel1), "iLogo");
    iLogo->setAlignment(Qt::AlignCenter);
    m_anchors->place(iLogo, QRect(331, 79, 127, 126), kPageDesign, ltr);
    iLogo->setPicture(iLogo->size(), vexa::logoPixmap);

    imLogoTavolin = named(new ClickLabel(Panel1), "imLogoTavolin");
    imLogoTavolin->setAlignment(Qt::AlignCenter);
    m_anchors->place(imLogoTavolin, QRect(165, 252, 459, 89), kPageDesign, ltr);
    imLogoTavolin->setPicture(imLogoTavolin->size(), vexa::wordmarkPixmap);

    auto link = [&](const char* name, const QString& text, const QPoint& at) {
        auto* l = named(new ClickLabel(Panel1), name);
        // Before setting the text, which makes Qt build the label's interface.
        vexa::setAccessibleRole(l, QAccessible::Link);
        l->setText(text);
        l->setFont(pixelFont(11, true));
        l->setAlignment(Qt::AlignCenter);
        l->setKeyboardLink(true);
        setTextColour(l, kLinkColour);
        l->adjustSize();
        l->setMinimumWidth(l->width()); // a narrower window never cuts the address
        // Centred text: the label grows to both sides around its designed centre.
        const int designWidth = 137;
        const int width = qMax(designWidth, l->width());
        const QRect r(at.x() + designWidth / 2 - width / 2, at.y(), width, l->height());
        m_anchors->place(l, r, kPageDesign, ltr);
        return l;
    };
    Label34 = link("Label34", QStringLiteral(VEXA_MAKER_WEB), QPoint(326, 396));
    lEmail = link("lEmail", QStringLiteral(VEXA_MAKER_EMAIL), QPoint(331, 426));
    setTabOrder(Label34, lEmail);
}

void TfSYS_HID::createTranslationPage()
{
    tsGTranslator = named(new QWidget, "tsGTranslator");
    pcTools->addTab(tsGTranslator, ilIconos(IconIndex::Translation), QStringLiteral("Google &Translator "));
    QWidget* page = tsGTranslator;
    const QFont memoFont = pixelFont(13);

    // Captions name the two lists on screen and, as their buddies, for screen
    // readers. The lists stand right of them, as narrow as their entries
    // allow; the row of the target list moves right with it.
    const QString sourceCaption = QStringLiteral("Origen:");
    const QString targetCaption = QStringLiteral("Destino:");
    lIdiomaO = named(new QLabel(sourceCaption, page), "lIdiomaO");
    icbIdiomaO = languageList(page, "icbIdiomaO", 0);
    const QFontMetrics captionMetrics = lIdiomaO->fontMetrics();
    const int captionWidth
        = qMax(captionMetrics.horizontalAdvance(sourceCaption), captionMetrics.horizontalAdvance(targetCaption));
    const int listLeft = 4 + captionWidth + kFocusFrameSize + 1;
    constexpr int designedListRight = 4 + 145;
    const int listWidth = qMax(icbIdiomaO->minimumSizeHint().width(), designedListRight - listLeft);
    const int shift = listLeft + listWidth - designedListRight;

    // Grown taller, the page shares the new height between the two boxes:
    // the row between them moves down by half of it.
    constexpr qreal half = 0.5;
    const Qt::Edges left = Qt::LeftEdge;
    m_anchors->place(icbIdiomaO, QRect(listLeft, 2, listWidth, 23), kPageDesign);

    mmoOrigen = named(new QPlainTextEdit(page), "mmoOrigen");
    mmoOrigen->setFont(memoFont);
    mmoOrigen->setTabChangesFocus(true);
    mmoOrigen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoOrigen->setPlaceholderText(
        QStringLiteral("Escriba o pegue aquí el texto que quiere traducir y pulse «Traducir >»."));
    m_anchors->placeSharing(mmoOrigen, QRect(4, 29, 762, 218), kPageDesign, Qt::LeftEdge | Qt::RightEdge, 0, half);

    lIdiomaD = named(new QLabel(targetCaption, page), "lIdiomaD");
    icbIdiomaD = languageList(page, "icbIdiomaD", 1);
    m_anchors->placeSharing(icbIdiomaD, QRect(listLeft, 255, listWidth, 23), kPageDesign, left, half, half);

    btnTranslateD = named(new QPushButton(QStringLiteral("&< Traducir"), page), "btnTranslateD");
    m_anchors->placeSharing(btnTranslateD, QRect(172 + shift, 253, 75, 25), kPageDesign, left, half, half);
    btnTranslateO = named(new QPushButton(QStringLiteral("Traducir &>"), page), "btnTranslateO");
    m_anchors->placeSharing(btnTranslateO, QRect(257 + shift, 253, 76, 25), kPageDesign, left, half, half);

    lStatus = named(new QLabel(page), "lStatus");
    vexa::makeLiveStatus(lStatus);
    lStatus->setText(QStringLiteral("lStatus"));
    lStatus->setFont(pixelFont(11, true));
    setTextColour(lStatus, Qt::red);
    m_anchors->placeSharing(
        lStatus, QRect(345 + shift, 265, 155, lStatus->sizeHint().height()), kPageDesign, left, half, half);

    ckbBorrar = named(new QCheckBox(QStringLiteral("&Borrar contenido del destino"), page), "ckbBorrar");
    ckbBorrar->setChecked(true);
    // The layout's width was made for a narrower font: never clip the caption.
    m_anchors->placeSharing(ckbBorrar, QRect(504 + shift, 261, qMax(169, ckbBorrar->sizeHint().width()), 17),
        kPageDesign, left, half, half);

    mmoDestino = named(new QPlainTextEdit(page), "mmoDestino");
    mmoDestino->setFont(memoFont);
    mmoDestino->setTabChangesFocus(true);
    mmoDestino->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_anchors->placeSharing(mmoDestino, QRect(4, 284, 762, 195), kPageDesign, Qt::LeftEdge | Qt::RightEdge, half, 1);

    // In line with the text boxes' left edge.
    lIdiomaO->move(4, 0);
    lIdiomaD->move(4, 0);
    vexa::placeCaption(lIdiomaO, icbIdiomaO, kFocusFrameSize);
    vexa::placeCaption(lIdiomaD, icbIdiomaD, kFocusFrameSize);
    m_anchors->placeSharing(lIdiomaD, lIdiomaD->geometry(), kPageDesign, left, half, half);
    lIdiomaO->setBuddy(icbIdiomaO);
    lIdiomaD->setBuddy(icbIdiomaD);

    setTabOrder(icbIdiomaO, mmoOrigen);
    setTabOrder(mmoOrigen, icbIdiomaD);
    setTabOrder(icbIdiomaD, btnTranslateD);
    setTabOrder(btnTranslateD, btnTranslateO);
    setTabOrder(btnTranslateO, ckbBorrar);
    setTabOrder(ckbBorrar, mmoDestino);

    // Off by default: it may only be on where Apertium translates the pair.
    ckbAlEscribir = named(new QCheckBox(QStringLiteral("Trad&ucir al escribir"), page), "ckbAlEscribir");
    const int typingWidth = ckbAlEscribir->sizeHint().width();
    m_anchors->place(ckbAlEscribir, QRect(kPageDesign.width() - 4 - typingWidth, 5, typingWidth, 17), kPageDesign,
        Qt::TopEdge | Qt::RightEdge);
    setTabOrder(icbIdiomaO, ckbAlEscribir);
}

void TfSYS_HID::createStilusPage()
{
    tsStilus = named(new QWidget, "tsStilus");
    pcTools->addTab(tsStilus, QLatin1Char('&') + kStilusHost);
    QWidget* page = tsStilus;
    const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

    Label3 = label(page, "Label3", QStringLiteral("Web:"), QPoint(3, 16));
    eStilusURL = named(new QLineEdit(QStringLiteral("http://"), page), "eStilusURL");
    // The address box gives up room for "Revisar gramática" beside "Corregir".
    btRevisarGramatica = named(new QPushButton(QStringLiteral("Revisar &gramática"), page), "btRevisarGramatica");
    const int grammarWidth = qMax(110, btRevisarGramatica->sizeHint().width());
    m_anchors->place(
        eStilusURL, QRect(72, 8, 593 - grammarWidth - 7, 21), kPageDesign, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

    btStilusRAE = named(new QPushButton(QStringLiteral("Archivo (txt/html/pdf/doc)"), page), "btStilusRAE");
    m_anchors->place(btStilusRAE, QRect(72, 40, 153, 25), kPageDesign);
    Label4 = label(page, "Label4", QStringLiteral("Documento:"), QPoint(3, 50));
    Label5 = label(
        page, "Label5", QStringLiteral("No puede hacerse desde aquí, hazlo manualmente desde la web"), QPoint(233, 52));

    fnStilus = named(new FileNameEdit(page), "fnStilus");
    fnStilus->setFilter(
        QStringLiteral("Soportados (txt/html/pdf/doc)|*.txt;*.html;*.htm;*.pdf;*.doc|Txt (*.txt)|*.txt|"
                       "Html (*.html)|*.html;*.htm|Pdf (*.pdf)|*.pdf|Doc (*.doc)|*.doc|Todos (*.*)|*.*"));
    m_anchors->place(fnStilus, QRect(72, 66, 593, 21), kPageDesign);
    fnStilus->hide();

    Label2 = label(page, "Label2", QStringLiteral("Texto:"), QPoint(3, 72));
    mStilus = named(new QPlainTextEdit(page), "mStilus");
    mStilus->setTabChangesFocus(true);
    m_anchors->place(mStilus, QRect(72, 80, 696, 398), kPageDesign, all);

    btStilus = named(new QPushButton(QStringLiteral("&Corregir"), page), "btStilus");
    btStilus->setIcon(QIcon::fromTheme(QStringLiteral("tools-check-spelling"), ilIconos(IconIndex::Tools)));
    btStilus->setIconSize(QSize(22, 22));
    m_anchors->place(btStilus, QRect(672, 8, 97, 65), kPageDesign, Qt::TopEdge | Qt::RightEdge);
    m_anchors->place(
        btRevisarGramatica, QRect(665 - grammarWidth, 6, grammarWidth, 25), kPageDesign, Qt::TopEdge | Qt::RightEdge);

    vexa::placeCaption(Label3, eStilusURL, kFocusFrameSize);
    vexa::placeCaption(Label4, btStilusRAE, kFocusFrameSize);
    vexa::alignOnBaseline(Label5, btStilusRAE, Label5->x());
    vexa::placeCaption(Label2, mStilus, kFocusFrameSize);

    setTabOrder(eStilusURL, btStilusRAE);
    setTabOrder(btStilusRAE, fnStilus);
    setTabOrder(fnStilus, mStilus);
    setTabOrder(mStilus, btStilus);
    setTabOrder(btStilus, btRevisarGramatica);
}

void TfSYS_HID::createRaePage()
{
    tsRAE = named(new QWidget, "tsRAE");
    pcTools->addTab(tsRAE, QStringLiteral("&RAE"));
    Panel2 = named(new QFrame(tsRAE), "Panel2");
    Panel2->setFrameShape(QFrame::NoFrame);
    m_anchors->place(
        Panel2, QRect(0, 0, kPageDesign.width(), 41), kPageDesign, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    Label6 = label(Panel2, "Label6", QStringLiteral("Palabra:"), QPoint(13, 19));
    eRae = named(new QLineEdit(Panel2), "eRae");
    eRae->setGeometry(61, 12, 196, 21);
    btRae = named(new QPushButton(QStringLiteral("Consultar en Rae"), Panel2), "btRae");
    btRae->setGeometry(264, 8, 137, 25);
    vexa::placeCaption(Label6, eRae, kFocusFrameSize);
    setTabOrder(eRae, btRae);

    // This machine's answer on the left, the Academia's page filling the
    // rest; either alone fills it all.
    spRae = named(new QSplitter(Qt::Horizontal, tsRAE), "spRae");
    spRae->setChildrenCollapsible(false);
    m_anchors->place(spRae, QRect(0, 41, kPageDesign.width(), kPageDesign.height() - 41), kPageDesign,
        Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    tbDiccionario = named(new QTextBrowser(spRae), "tbDiccionario");
    tbDiccionario->setOpenLinks(false);
    tbDiccionario->setFont(pixelFont(13));
    tbDiccionario->setMinimumSize(160, 120);
    tbDiccionario->setPlaceholderText(
        QStringLiteral("Aquí aparece lo que saben de la palabra los diccionarios de este equipo."));
    wbRaeHost = named(new QWidget(spRae), "wbRaeHost");
    // An answer page needs some room to be read at all.
    wbRaeHost->setMinimumSize(200, 120);
    auto* hostLayout = new QVBoxLayout(wbRaeHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    spRae->setStretchFactor(1, 1);
    spRae->setSizes({ 300, kPageDesign.width() - 300 });
    spRae->setMinimumSize(tbDiccionario->minimumWidth() + wbRaeHost->minimumWidth() + spRae->handleWidth(), 120);
    setTabOrder(btRae, tbDiccionario);
}

void TfSYS_HID::createSettingsPage()
{
    tsConfigurar = named(new QWidget, "tsConfigurar");
    pcTools->addTab(tsConfigurar, ilIconos(IconIndex::Tools), QStringLiteral("&Configurar "));
    // The groups keep their designed places and scroll when the window is
    // smaller than they need.
    sbConfigurar = named(new QScrollArea(tsConfigurar), "sbConfigurar");
    sbConfigurar->setFrameShape(QFrame::NoFrame);
    sbConfigurar->setWidgetResizable(true);
    sbConfigurar->setMinimumSize(200, 120);
    // The focus goes to the boxes, and the area follows it.
    sbConfigurar->setFocusPolicy(Qt::NoFocus);
    m_anchors->place(sbConfigurar, QRect(QPoint(), kPageDesign), kPageDesign,
        Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    pnConfigurar = named(new QWidget, "pnConfigurar");
    sbConfigurar->setWidget(pnConfigurar);
    const QFont buttonFont = font();

    struct Row {
        QLabel*& label;
        const char* labelName;
        QLineEdit*& edit;
        const char* editName;
        QString text;
        QPushButton*& button;
        const char* buttonName;
    };
    auto group = [&](QGroupBox*& box, const char* name, const QString& caption, int top, int height, const Row& row) {
        box = settingsGroup(pnConfigurar, *m_anchors, name, caption, top, height);
        row.label = label(box, row.labelName, QStringLiteral("URL base de consulta"), QPoint(105, 30));
        row.edit = named(new QLineEdit(row.text, box), row.editName);
        placeSettingsBox(*m_anchors, row.edit, 25, height);
        row.button = named(new QPushButton(QStringLiteral("Ir a..."), box), row.buttonName);
        row.button->setFont(buttonFont);
        m_anchors->place(
            row.button, QRect(716, 24, 42, 25), QSize(kSettingsGroupWidth, height), Qt::TopEdge | Qt::RightEdge);
        vexa::placeCaption(row.label, row.edit, kFocusFrameSize);
        setTabOrder(row.edit, row.button);
    };
    group(GroupBox1, "GroupBox1", QStringLiteral("Google Translator"), 32, 85,
        { lURLBase, "lURLBase", eURLGTranslate, "eURLGTranslate", kDefaultTranslateUrl, btIrURLGT, "btIrURLGT" });
    lIM = label(GroupBox1, "lIM", QStringLiteral("Código idioma manual"), QPoint(105, 59));
    eIM = named(new QLineEdit(GroupBox1), "eIM");
    eIM->setGeometry(249, 54, 25, 24);
    vexa::placeCaption(lIM, eIM, kFocusFrameSize);
    setTabOrder(btIrURLGT, eIM);
    group(GroupBox2, "GroupBox2", kStilusHost + QStringLiteral(" (Corrector ortográfico y gramatical de español)"), 160,
        61, { Label1, "Label1", eURLStilus, "eURLStilus", kDefaultStilusUrl, btIrStilus, "btIrStilus" });
    group(GroupBox3, "GroupBox3", QStringLiteral("Buscon de RAE"), 264, 61,
        { Label7, "Label7", eURLRAE, "eURLRAE", kDefaultRaeUrl, btIrRae, "btIrRae" });
    setTabOrder(eIM, eURLStilus);
    setTabOrder(btIrStilus, eURLRAE);
    createEngineGroup();
    createDictionaryGroup();
    createGrammarGroup();

    // As high as its groups and a margin below them.
    int bottom = 0;
    for (const QWidget* group : pnConfigurar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        bottom = qMax(bottom, group->geometry().bottom() + 1);
    const QSize groupsDesign(kPageDesign.width(), qMax(kPageDesign.height(), bottom + 27));
    pnConfigurar->setMinimumSize(vexa::smallestFittingSize(pnConfigurar, groupsDesign, *m_anchors, kFocusFrameSize));
}

void TfSYS_HID::createEngineGroup()
{
    constexpr int height = 85;
    GroupBox4
        = settingsGroup(pnConfigurar, *m_anchors, "GroupBox4", QStringLiteral("Motor de traducción"), 352, height);
    lMotor = label(GroupBox4, "lMotor", QStringLiteral("Traducir con"), QPoint(105, 30));
    cbMotor = named(new QComboBox(GroupBox4), "cbMotor");
    // Before anything asks for its accessible interface, which Qt then keeps.
    vexa::nameComboBoxForScreenReaders(cbMotor);
    cbMotor->addItems(vexa::engineSettingEntries());
    const QStringList details = vexa::engineSettingDetails();
    for (int i = 0; i < details.size(); ++i)
        cbMotor->setItemData(i, details.at(i), Qt::ToolTipRole);
    lURLApertium = label(GroupBox4, "lURLApertium", QStringLiteral("URL del servidor Apertium"), QPoint(105, 59));
    eURLApertium = named(new QLineEdit(GroupBox4), "eURLApertium");
    placeSettingsBox(*m_anchors, cbMotor, 25, height);
    placeSettingsBox(*m_anchors, eURLApertium, 54, height);
    vexa::placeCaption(lMotor, cbMotor, kFocusFrameSize);
    vexa::placeCaption(lURLApertium, eURLApertium, kFocusFrameSize);
    lMotor->setBuddy(cbMotor);
    lURLApertium->setBuddy(eURLApertium);
    cbMotor->setAccessibleName(QStringLiteral("Motor de traducción"));
    eURLApertium->setAccessibleName(QStringLiteral("URL del servidor Apertium"));
    setTabOrder(btIrRae, cbMotor);
    setTabOrder(cbMotor, eURLApertium);
    // The address only counts for the server entry.
    const auto serverChosen
        = [this] { eURLApertium->setEnabled(cbMotor->currentIndex() == int(EngineSetting::ApertiumServer)); };
    connect(cbMotor, &QComboBox::currentIndexChanged, eURLApertium, serverChosen);
    serverChosen();
    // The closed list tells what its entry does, as the open one does for each.
    const auto explainChoice = [this] { cbMotor->setToolTip(cbMotor->currentData(Qt::ToolTipRole).toString()); };
    connect(cbMotor, &QComboBox::currentIndexChanged, cbMotor, explainChoice);
    explainChoice();
}

void TfSYS_HID::createGrammarGroup()
{
    constexpr int height = 85;
    // Below the lowest group so far, as far below as the groups above are apart.
    QWidget* groups = GroupBox4->parentWidget();
    int top = 0;
    for (const QGroupBox* g : groups->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        top = qMax(top, g->geometry().bottom() + 1 + 27);
    GroupBox6 = settingsGroup(groups, *m_anchors, "GroupBox6", QStringLiteral("Revisión gramatical"), top, height);
    lURLLanguageTool = label(GroupBox6, "lURLLanguageTool", QStringLiteral("URL del servidor"), QPoint(105, 30));
    eURLLanguageTool = named(new QLineEdit(kDefaultLanguageToolUrl, GroupBox6), "eURLLanguageTool");
    placeSettingsBox(*m_anchors, eURLLanguageTool, 25, height);
    lLenguaMaterna = label(GroupBox6, "lLenguaMaterna", QStringLiteral("Lengua materna"), QPoint(105, 59));
    eLenguaMaterna = named(new QLineEdit(QStringLiteral("es"), GroupBox6), "eLenguaMaterna");
    eLenguaMaterna->setGeometry(249, 54, 50, 24);
    ckbLTPublico
        = named(new QCheckBox(QStringLiteral("Servicio público, con límites de uso"), GroupBox6), "ckbLTPublico");
    ckbLTPublico->setChecked(true);
    ckbLTPublico->setGeometry(315, 57, ckbLTPublico->sizeHint().width(), 17);
    vexa::placeCaption(lURLLanguageTool, eURLLanguageTool, kFocusFrameSize);
    vexa::placeCaption(lLenguaMaterna, eLenguaMaterna, kFocusFrameSize);
    lURLLanguageTool->setBuddy(eURLLanguageTool);
    lLenguaMaterna->setBuddy(eLenguaMaterna);
    eURLLanguageTool->setAccessibleName(QStringLiteral("URL del servidor LanguageTool"));
    eLenguaMaterna->setAccessibleName(QStringLiteral("Lengua materna (código de idioma)"));
    setTabOrder(eURLDict, eURLLanguageTool);
    setTabOrder(eURLLanguageTool, eLenguaMaterna);
    setTabOrder(eLenguaMaterna, ckbLTPublico);
}

void TfSYS_HID::createDictionaryGroup()
{
    constexpr int height = 85;
    GroupBox5 = settingsGroup(pnConfigurar, *m_anchors, "GroupBox5", QStringLiteral("Diccionario"), 464, height);
    lDiccionario = label(GroupBox5, "lDiccionario", QStringLiteral("Consultar en"), QPoint(105, 30));
    cbDiccionario = named(new QComboBox(GroupBox5), "cbDiccionario");
    // Before anything asks for its accessible interface, which Qt then keeps.
    vexa::nameComboBoxForScreenReaders(cbDiccionario);
    cbDiccionario->addItems(vexa::dictionarySettingEntries());
    lURLDict = label(GroupBox5, "lURLDict", QStringLiteral("Servidor de diccionarios (DICT)"), QPoint(105, 59));
    eURLDict = named(new QLineEdit(GroupBox5), "eURLDict");
    eURLDict->setPlaceholderText(QStringLiteral("dict://servidor[:puerto]"));
    placeSettingsBox(*m_anchors, cbDiccionario, 25, height);
    placeSettingsBox(*m_anchors, eURLDict, 54, height);
    vexa::placeCaption(lDiccionario, cbDiccionario, kFocusFrameSize);
    vexa::placeCaption(lURLDict, eURLDict, kFocusFrameSize);
    lDiccionario->setBuddy(cbDiccionario);
    lURLDict->setBuddy(eURLDict);
    cbDiccionario->setAccessibleName(QStringLiteral("Diccionario"));
    eURLDict->setAccessibleName(QStringLiteral("Servidor de diccionarios (DICT)"));
    setTabOrder(eURLApertium, cbDiccionario);
    setTabOrder(cbDiccionario, eURLDict);
    connect(cbDiccionario, &QComboBox::currentIndexChanged, this,
        [this] { vexa::guarded([&] { applyDictionarySetting(); }); });
    applyDictionarySetting();
}

void TfSYS_HID::connectHandlers()
{
    auto on = [this](auto* sender, auto signal, void (TfSYS_HID::*handler)(QObject*)) {
        connect(sender, signal, this, [this, sender, handler] { vexa::guarded([&] { (this->*handler)(sender); }); });
    };
    on(acCerrarForm, &QAction::triggered, &TfSYS_HID::acCerrarFormExecute);
    connect(RevisarGramatica1, &QAction::triggered, this, [this] {
        vexa::guarded([&] { btRevisarGramaticaClick(RevisarGramatica1); });
        closeIfDeferred();
    });
    // A close asked for while a handler waited for the network or the page
    // is carried out once that handler, error box included, is over.
    const std::pair<QPushButton*, void (TfSYS_HID::*)(QObject*)> waiting[] = {
        { btnTranslateO, &TfSYS_HID::btnTranslateOClick },
        { btnTranslateD, &TfSYS_HID::btnTranslateDClick },
        { btStilus, &TfSYS_HID::btCorregirClick },
        { btRevisarGramatica, &TfSYS_HID::btRevisarGramaticaClick },
    };
    for (const auto& [button, handler] : waiting) {
        connect(button, &QPushButton::clicked, this, [this, button, handler] {
            vexa::guarded([&] { (this->*handler)(button); });
            closeIfDeferred();
        });
    }
    on(iLogo, &ClickLabel::clicked, &TfSYS_HID::iLogoClick);
    on(imLogoTavolin, &ClickLabel::clicked, &TfSYS_HID::imLogoTavolinClick);
    on(Label34, &ClickLabel::clicked, &TfSYS_HID::imLogoTavolinClick);
    on(lEmail, &ClickLabel::clicked, &TfSYS_HID::lEmailClick);
    on(btIrURLGT, &QPushButton::clicked, &TfSYS_HID::btIrURLGTClick);
    on(btIrStilus, &QPushButton::clicked, &TfSYS_HID::btIrStilusClick);
    on(btStilusRAE, &QPushButton::clicked, &TfSYS_HID::btIrStilusClick);
    on(btIrRae, &QPushButton::clicked, &TfSYS_HID::btIrRaeClick);
    on(btRae, &QPushButton::clicked, &TfSYS_HID::btRaeClick);
    connect(tbDiccionario, &QTextBrowser::anchorClicked, this,
        [this](const QUrl& link) { vexa::guarded([&] { tbDiccionarioAnchorClicked(link); }); });
    on(eRae, &QLineEdit::returnPressed, &TfSYS_HID::btRaeClick);

    for (QPlainTextEdit* memo : { mmoOrigen, mmoDestino, mStilus })
        memo->viewport()->installEventFilter(this);
    for (QLineEdit* edit : { eStilusURL, eRae })
        edit->installEventFilter(this);
    tsStilus->installEventFilter(this);
    tsRAE->installEventFilter(this);
    tsGTranslator->installEventFilter(this);

    m_typing = new TypingTranslation(
        { ckbAlEscribir, mmoOrigen, icbIdiomaO, mmoDestino, icbIdiomaD, eIM, cbMotor, eURLApertium, lStatus },
        [this]() -> EngineChoice& { return engines(); }, m_translationLimits, this);
}

void TfSYS_HID::describeForAssistiveTechnology()
{
    // A label beside a box names it for screen readers; boxes whose label
    // does not tell them apart get a name of their own below.
    Label3->setBuddy(eStilusURL);
    Label2->setBuddy(mStilus);
    Label6->setBuddy(eRae);
    lURLBase->setBuddy(eURLGTranslate);
    lIM->setBuddy(eIM);
    Label1->setBuddy(eURLStilus);
    Label7->setBuddy(eURLRAE);

    const struct {
        QWidget* widget;
        QString name;
    } names[] = {
        { tsInicio, QStringLiteral("Página de inicio") },
        { tsGTranslator, QStringLiteral("Traducción") },
        { tsStilus, QStringLiteral("Corrector ortográfico y gramatical") },
        { tsRAE, QStringLiteral("Diccionario de la RAE") },
        { tsConfigurar, QStringLiteral("Configuración") },
        { icbIdiomaO, QStringLiteral("Idioma de origen") },
        { mmoOrigen, QStringLiteral("Texto de origen") },
        { icbIdiomaD, QStringLiteral("Idioma de destino") },
        { mmoDestino, QStringLiteral("Texto traducido") },
        { btnTranslateD, QStringLiteral("Traducir el texto traducido al idioma de origen") },
        { btnTranslateO, QStringLiteral("Traducir el texto de origen al idioma de destino") },
        { lStatus, QStringLiteral("Estado de la traducción") },
        { btStilusRAE, QStringLiteral("Archivo (txt/html/pdf/doc): abrir la web del corrector") },
        { mStilus, QStringLiteral("Texto a corregir") },
        { btStilus, QStringLiteral("Corregir") },
        { btRevisarGramatica, QStringLiteral("Revisar gramática con LanguageTool") },
        { btRae, QStringLiteral("Consultar en Rae") },
        { tbDiccionario, QStringLiteral("Lo que saben los diccionarios de este equipo") },
        { eURLGTranslate, QStringLiteral("URL base de consulta de Google Translator") },
        { btIrURLGT, QStringLiteral("Ir a la URL de Google Translator") },
        { eURLStilus, QStringLiteral("URL base de consulta de Stilus") },
        { btIrStilus, QStringLiteral("Ir a la URL de Stilus") },
        { eURLRAE, QStringLiteral("URL base de consulta del Buscon de RAE") },
        { btIrRae, QStringLiteral("Ir a la URL del Buscon de RAE") },
        { iLogo, QStringLiteral("Logotipo de Tavolin: página del producto") },
        { imLogoTavolin, QStringLiteral("Tavolin: página web") },
        { Label34, QStringLiteral("Página web: ") + Label34->text() },
        { lEmail, QStringLiteral("Correo electrónico: ") + lEmail->text() },
    };
    for (const auto& n : names)
        n.widget->setAccessibleName(n.name);

    // Hints stay out of sight but are read out.
    for (QToolButton* b : { ToolButton1, ToolButton4, ToolButton3, ToolButton5, ToolButton9 })
        b->setAccessibleDescription(b->defaultAction()->property("hint").toString());
}

void TfSYS_HID::createSpellCheck()
{
    m_spellCheck = new SpellCheck(this);
    m_spellCheck->attach(mmoOrigen, icbIdiomaO);
    m_spellCheck->attach(mmoDestino, icbIdiomaD);
    m_spellCheck->attach(mStilus, QStringLiteral("es"));
    connect(RevisarOrtografia1, &QAction::toggled, m_spellCheck, &SpellCheck::setActive);
    m_spellCheck->setSynonymSource(
        [this](const QString& code, const QString& word) { return dictionary().synonyms(code, word); });

    // Made after the spelling menu, the grammar menu sees a right click
    // first and puts its entries over the spelling menu's.
    m_grammarMarks = new GrammarMarks(mStilus);
    new GrammarContextMenu(mStilus, m_grammarMarks, [this](int position) {
        if (SpellContextMenu* spelling = m_spellCheck->contextMenu(mStilus))
            return spelling->createMenu(position);
        return mStilus->createStandardContextMenu();
    });
}

bool TfSYS_HID::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        for (QPlainTextEdit* memo : { mmoOrigen, mmoDestino, mStilus }) {
            if (watched == memo->viewport()) {
                vexa::guarded([&] { mStilusDblClick(memo); });
                return true;
            }
        }
        if (watched == eStilusURL || watched == eRae) {
            vexa::guarded([&] { eStilusURLDblClick(watched); });
            return true;
        }
        break;
    case QEvent::Show:
        if (watched == tsStilus && !event->spontaneous())
            vexa::guarded([&] { tsStilusShow(tsStilus); });
        if (watched == tsRAE && !event->spontaneous())
            vexa::guarded([&] { applyDictionarySetting(); });
        // The marks read Apertium's directions, which start-up need not.
        if (watched == tsGTranslator && !event->spontaneous() && !m_routeMarks) {
            m_routeMarks = new RouteMarks(
                icbIdiomaO, icbIdiomaD, [this](const QString& from, const QString& to) { return localPivot(from, to); },
                this);
            m_routeMarks->update();
            m_typing->update();
        }
        break;
    case QEvent::ToolTip:
        if (qobject_cast<QToolButton*>(watched))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfSYS_HID::event(QEvent* event)
{
    // The first web view makes Qt replace the window's native window: the
    // window is deactivated, the old native window goes and a new one comes,
    // all in one call. The old one took the keyboard focus with it, and
    // without a window manager nobody gives it back.
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        m_justDeactivated = true;
        QTimer::singleShot(0, this, [this] { m_justDeactivated = false; });
        break;
    case QEvent::WinIdChange:
        if (m_justDeactivated && internalWinId() && isVisible()) {
            m_justDeactivated = false;
            QPointer<QWidget> focus = focusWidget();
            QTimer::singleShot(0, this, [this, focus] {
                if (!isVisible() || QGuiApplication::focusWindow())
                    return;
                activateWindow();
                if (focus)
                    focus->setFocus();
            });
        }
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

void TfSYS_HID::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        vexa::guarded([&] { FormShow(this); });
}

void TfSYS_HID::Loaded() { FixFormSize(this); }

void TfSYS_HID::FixFormSize(QMainWindow* form)
{
    // Qt sizes the client area and the window manager draws title bar and
    // frame outside it, so those keep the values the layout was made for and
    // only the menu bar's real height corrects the size.
    SystemMetrics metrics;
    QMenuBar* bar = form->menuBar();
    metrics.menuHeight = qMax(1, bar->sizeHint().height());
    const int barHeight = bar->heightForWidth(form->width());
    std::optional<int> menuBarHeight;
    if (barHeight > 0)
        menuBarHeight = barHeight - 1; // a menu bar's rectangle leaves out its bottom line
    form->resize(vexa::formSizeCorrection(form->size(), !bar->actions().isEmpty(), metrics, menuBarHeight));
}

void TfSYS_HID::closeEvent(QCloseEvent* event)
{
    // Closing ends the program, which would pull the window from under the
    // handler that waits for a reply: the wait is cancelled and the window
    // closes as soon as the handler is over.
    if (m_translating || m_stilusSending || m_checkingGrammar) {
        m_closeDeferred = true;
        m_jobProgress->cancel();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfSYS_HID::closeIfDeferred()
{
    if (m_closeDeferred && !m_translating && !m_stilusSending && !m_checkingGrammar) {
        m_closeDeferred = false;
        close();
    }
}

void TfSYS_HID::FormShow(QObject*) { vexa::setStatusText(lStatus, QString()); }

void TfSYS_HID::acCerrarFormExecute(QObject*) { close(); }

void TfSYS_HID::mStilusDblClick(QObject* Sender)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(Sender))
        memo->clear();
}

void TfSYS_HID::eStilusURLDblClick(QObject* Sender)
{
    if (auto* edit = qobject_cast<QLineEdit*>(Sender))
        edit->clear();
}

// Translation page.

QString TfSYS_HID::GoogleTranslate(
    const QString& SourceLanguage, const QString& TargetLanguage, const QString& GoogleURL, const QString& Text)
{
    WebTranslator web(*IdHTTP, GoogleURL);
    return translateWith(web, SourceLanguage, TargetLanguage, Text);
}

void TfSYS_HID::btnTranslateOClick(QObject*) { translateBox(mmoOrigen, icbIdiomaO, mmoDestino, icbIdiomaD); }

void TfSYS_HID::btnTranslateDClick(QObject*) { translateBox(mmoDestino, icbIdiomaD, mmoOrigen, icbIdiomaO); }

void TfSYS_HID::translateBox(QPlainTextEdit* from, QComboBox* fromList, QPlainTextEdit* to, QComboBox* toList)
{
    // A click that reaches us while a request waits (a queued signal, a
    // direct call) must not start a second one.
    if (m_translating)
        return;
    const QString text = memoText(from);
    if (text.isEmpty()) {
        vexa::showMessage(QStringLiteral("Nada que traducir!!"));
        return;
    }
    const QString source = fromList->currentData().toString();
    const QString target = eIM->text().isEmpty() ? toList->currentData().toString() : eIM->text();
    const auto setting = EngineSetting(cbMotor->currentIndex());
    engines().server().setBase(eURLApertium->text());
    Translator& translator = engines().translatorFor(setting, source, target);
    if (setting == EngineSetting::ApertiumServer && eURLApertium->text().trimmed().isEmpty()) {
        vexa::showMessage(QStringLiteral("Falta la URL del servidor Apertium (página Configurar)"));
        return;
    }

    vexa::setStatusText(lStatus, QStringLiteral("Traduciendo..."));
    {
        const QScopedValueRollback busy(m_translating, true);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // With the automatic choice the web answers only where this machine has
    // no translator; if the web fails too, both are the reason.
    const bool web = &translator == &engines().web();
    QString noLocal;
    if (web && setting == EngineSetting::Automatic)
        noLocal = engines().local().installed()
            ? QStringLiteral("En este equipo no hay traductor de %1 a %2")
                  .arg(vexa::languageNameOfCode(source), vexa::languageNameOfCode(target))
            : QStringLiteral("Apertium no está instalado en este equipo");
    QString result;
    try {
        result = web ? GoogleTranslate(source, target, eURLGTranslate->text(), text)
                     : translateWith(translator, source, target, text);
    } catch (const ECancelled&) {
        vexa::setStatusText(lStatus, QStringLiteral("Traducción cancelada."));
        return;
    } catch (const Exception& e) {
        // Nothing runs any more: the error box says why.
        vexa::setStatusText(lStatus, QString());
        if (noLocal.isEmpty())
            throw;
        throw Exception(
            QStringLiteral("%1, y el servicio web falló: %2").arg(noLocal, vexa::sentenceMiddle(e.message())));
    } catch (...) {
        vexa::setStatusText(lStatus, QString());
        throw;
    }

    if (!ckbBorrar->isChecked()) {
        result = QStringLiteral("* ") + vexa::languageNameOfCode(toList->currentData().toString())
            + QStringLiteral(" \r\n") + result;
        const QString old = memoText(to);
        if (!old.isEmpty())
            result = old + QStringLiteral("\r\n") + result;
    }
    to->setPlainText(result);
    QString status;
    if (&translator == &engines().local()) {
        if (const std::optional<QString> pivot = localPivot(source, target); pivot && !pivot->isEmpty())
            status = QStringLiteral("Traducido en este equipo (a través del %1)")
                         .arg(vexa::languageNameOfCode(*pivot).toLower());
    }
    vexa::setStatusText(lStatus, status);
}

QString TfSYS_HID::translateWith(
    Translator& translator, const QString& source, const QString& target, const QString& text)
{
    const QScopedValueRollback busy(m_translating, true);
    const std::unique_ptr<TranslationJob> job = translator.translate(source, target, text, m_translationLimits);
    vexa::runJob(*job);
    return job->result();
}

std::optional<QString> TfSYS_HID::localPivot(const QString& from, const QString& to)
{
    ApertiumTranslator& local = engines().local();
    if (!local.installed())
        return std::nullopt;
    const Route route = local.route(from, to);
    if (route.isEmpty())
        return std::nullopt;
    return route.size() > 1 ? route.first().to : QString();
}

EngineChoice& TfSYS_HID::engines()
{
    if (!m_engines)
        m_engines = std::make_unique<EngineChoice>(*IdHTTP);
    return *m_engines;
}

void TfSYS_HID::setTypingPause(std::chrono::milliseconds pause) { m_typing->setPause(pause); }

void TfSYS_HID::setApertiumModesDirectory(const QString& directory)
{
    m_typing->stop();
    m_engines = std::make_unique<EngineChoice>(*IdHTTP, directory);
    if (m_routeMarks)
        m_routeMarks->update();
    m_typing->update();
}

// Outside addresses.

namespace {

void openSetting(const QLineEdit* box)
{
    const QString address = box->text();
    if (address.isEmpty()) {
        vexa::showMessage(QStringLiteral("Nada que mostrar!!"));
        return;
    }
    OpenWithShell(address);
}

void openMakerPage(const QString& address)
{
    if (!vexa::openWithDesktop(address))
        vexa::showMessage(QStringLiteral("Error al mostrar: \"") + address + QLatin1Char('"'));
}

} // namespace

void TfSYS_HID::btIrURLGTClick(QObject*) { openSetting(eURLGTranslate); }

void TfSYS_HID::btIrStilusClick(QObject*) { openSetting(eURLStilus); }

void TfSYS_HID::btIrRaeClick(QObject*) { openSetting(eURLRAE); }

void TfSYS_HID::iLogoClick(QObject*) { openMakerPage(QStringLiteral(VEXA_MAKER_PRODUCT)); }

void TfSYS_HID::imLogoTavolinClick(QObject*) { openMakerPage(QStringLiteral(VEXA_MAKER_HOME)); }

void TfSYS_HID::lEmailClick(QObject*)
{
    const QString address = QStringLiteral("mailto:" VEXA_MAKER_EMAIL);
    if (!vexa::openWithDesktop(address))
        vexa::showMessage(QStringLiteral("Error al enviar email a: \"") + address + QLatin1Char('"'));
}

// Grammar-check and dictionary pages.

EmbeddedBrowsers* TfSYS_HID::browsers()
{
    if (!m_browsers) {
        if (WebModule* module = vexa::webModule(&m_webFailure))
            m_browsers.reset(module->createBrowsers(this));
    }
    return m_browsers.get();
}

void TfSYS_HID::tsStilusShow(QObject*)
{
    if (!wbStilus) {
        EmbeddedBrowsers* b = browsers();
        if (!b) {
            showStilusUnavailable(); // and "Corregir" says it again
            return;
        }
        wbStilus = b->createCheckerBrowser(tsStilus);
        QWidget* view = wbStilus->widget();
        view->setObjectName(QStringLiteral("wbStilus"));
        view->setGeometry(0, 0, 0, 0);
        view->setFocusPolicy(Qt::NoFocus);
        view->hide();
    }
    if (wbStilus->isNavigated())
        return;
    wbStilus->navigate(eURLStilus->text());
}

void TfSYS_HID::showStilusUnavailable()
{
    if (m_stilusUnavailable)
        return;
    // Under the text box, which keeps working without a browser.
    m_stilusUnavailable = named(new QLabel(m_webFailure, tsStilus), "lStilusSinNavegador");
    m_stilusUnavailable->setWordWrap(true);
    m_stilusUnavailable->setFocusPolicy(Qt::TabFocus);
    const QRect text(72, 80, 696, 398);
    // Room for every line at the narrowest the page gets.
    const int height
        = m_stilusUnavailable->heightForWidth(text.width() - (kPageDesign.width() - tsStilus->minimumWidth()));
    const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
    m_anchors->place(mStilus, text.adjusted(0, 0, 0, -height - 4), kPageDesign, all);
    m_anchors->place(m_stilusUnavailable, QRect(text.left(), text.bottom() + 1 - height, text.width(), height),
        kPageDesign, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    setTabOrder(btStilus, m_stilusUnavailable);
    m_stilusUnavailable->show();
}

void TfSYS_HID::btCorregirClick(QObject*)
{
    if (!wbStilus && !m_webFailure.isEmpty()) {
        vexa::showMessage(m_webFailure);
        return;
    }
    if (!wbStilus || !wbStilus->hasDocument()) {
        vexa::showMessage(QStringLiteral("¡Todavía no se ha cargado la web de consulta!"));
        return;
    }
    // A click that reaches us while the form is being filled (a queued
    // signal, a direct call) must not send it a second time.
    if (m_stilusSending)
        return;
    if (const QString failure = wbStilus->loadFailure(); !failure.isEmpty()) {
        const QString address = wbStilus->firstAddress();
        vexa::showMessage(QStringLiteral("No se pudo cargar la web de consulta: %1.\n%2%3.")
                              .arg(address, failure.left(1).toUpper(), failure.mid(1)));
        // A later click tries again.
        wbStilus->navigate(address);
        return;
    }
    const QScopedValueRollback sending(m_stilusSending, true);
    ProcesarStilus();
}

void TfSYS_HID::ProcesarStilus()
{
    const QString text = mStilus->toPlainText();
    const QString address = eStilusURL->text();
    const bool hasAddress = !address.isEmpty() && address != QLatin1String("http://");
    if (text.isEmpty() && !hasAddress) {
        vexa::showMessage(QStringLiteral("No hay nada que traductir"));
        return;
    }
    WebBrowser* document = wbStilus;
    // A page without a form would take the text and send nothing.
    if (!document->documentForm(0)) {
        vexa::showMessage(QStringLiteral("La web de consulta no tiene ningún formulario."));
        return;
    }
    if (!text.isEmpty())
        document->setFormFieldValue(0, QStringLiteral("txt"), text);
    document->setFormFieldValue(0, QStringLiteral("url"), hasAddress ? address : QStringLiteral("http://"));
    document->submitDocumentForm(0);
}

void TfSYS_HID::ensureRaeBrowser()
{
    if (wbRae || m_raeUnavailable)
        return;
    EmbeddedBrowsers* b = browsers();
    if (!b) {
        // The page says why there is no browser where the browser would be.
        m_raeUnavailable = named(new QLabel(m_webFailure, wbRaeHost), "lSinNavegador");
        m_raeUnavailable->setWordWrap(true);
        m_raeUnavailable->setAlignment(Qt::AlignCenter);
        m_raeUnavailable->setFocusPolicy(Qt::TabFocus);
        wbRaeHost->layout()->addWidget(m_raeUnavailable);
        m_raeUnavailable->show();
        return;
    }
    wbRae = b->createBrowser(wbRaeHost);
    QWidget* view = wbRae->widget();
    view->setObjectName(QStringLiteral("wbRae"));
    view->setAccessibleName(QStringLiteral("Respuesta del diccionario"));
    wbRaeHost->layout()->addWidget(view);
    view->show(); // made while its page is being shown
}

void TfSYS_HID::btRaeClick(QObject*)
{
    const DictionarySetting setting = dictionarySetting();
    if (setting == DictionarySetting::RaeOnly) {
        ensureRaeBrowser();
        if (!wbRae && !m_webFailure.isEmpty()) {
            vexa::showMessage(m_webFailure);
            return;
        }
    }
    // Without the Academia's page the base address is not needed.
    if (eRae->text().isEmpty() || (setting == DictionarySetting::RaeOnly && eURLRAE->text().isEmpty())) {
        vexa::showMessage(QStringLiteral("Nada que consultar"));
        eRae->setFocus();
        return;
    }
    if (setting != DictionarySetting::RaeOnly) {
        showLocalAnswer(eRae->text());
        // On screen before the browser engine may take its time to load.
        tbDiccionario->viewport()->repaint();
    }
    if (setting == DictionarySetting::LocalOnly || eURLRAE->text().isEmpty())
        return;
    ensureRaeBrowser();
    // The local answer is on screen already when this says why there is no page.
    if (!wbRae && !m_webFailure.isEmpty()) {
        vexa::showMessage(m_webFailure);
        return;
    }
    if (wbRae)
        wbRae->navigate(eURLRAE->text() + UrlEncodeText(eRae->text(), true));
}

void TfSYS_HID::btRevisarGramaticaClick(QObject*)
{
    // A click that reaches us while a check runs (a queued signal, a direct
    // call) must not start a second one.
    if (m_checkingGrammar)
        return;
    // The server's offsets in this text are positions in the box.
    const QString text = GrammarMarks::textOf(mStilus->document());
    if (text.trimmed().isEmpty()) {
        vexa::showMessage(QStringLiteral("No hay texto que revisar"));
        return;
    }
    const QUrl base(eURLLanguageTool->text().trimmed());
    if (!base.isValid() || (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https"))
        || base.host().isEmpty()) {
        vexa::showMessage(QStringLiteral("Falta la URL del servidor LanguageTool en la página Configurar, o no es "
                                         "una dirección http o https"));
        return;
    }
    pcTools->setCurrentWidget(tsStilus);

    const QScopedValueRollback busy(m_checkingGrammar, true);
    GrammarCheckJob job(*IdHTTP, *m_grammarSession,
        GrammarServer { base, ckbLTPublico->isChecked(), eLenguaMaterna->text().trimmed() }, QStringLiteral("es"), text,
        m_grammarLimits);
    vexa::runJob(job);

    const GrammarFindings& findings = job.findings();
    m_grammarMarks->setFindings(findings.matches, text);
    if (findings.incompleteResults)
        vexa::showMessage(QStringLiteral("El servidor %1 no terminó de revisar el texto a tiempo: puede haber errores "
                                         "sin marcar.")
                              .arg(base.host()));
    else if (m_grammarMarks->marks().isEmpty())
        vexa::showMessage(QStringLiteral("No se encontraron errores de gramática, estilo ni tipografía."));
}

void TfSYS_HID::tbDiccionarioAnchorClicked(const QUrl& link)
{
    const QString word = vexa::wordOfLink(link);
    if (word.isEmpty())
        return;
    eRae->setText(word);
    btRaeClick(tbDiccionario);
}

DictionarySetting TfSYS_HID::dictionarySetting() const { return DictionarySetting(cbDiccionario->currentIndex()); }

void TfSYS_HID::applyDictionarySetting()
{
    const DictionarySetting setting = dictionarySetting();
    const bool local = setting != DictionarySetting::RaeOnly;
    const bool web = setting != DictionarySetting::LocalOnly;
    tbDiccionario->setVisible(local);
    wbRaeHost->setVisible(web);
    eURLDict->setEnabled(local);
    btRae->setText(web ? QStringLiteral("Consultar en Rae") : QStringLiteral("Consultar"));
    btRae->setAccessibleName(btRae->text());
    if (!tsRAE->isVisible())
        return;
    // The look-up's resources open while the browser engine loads.
    if (local)
        dictionary().prepare();
    if (web)
        ensureRaeBrowser();
}

LocalDictionary& TfSYS_HID::dictionary()
{
    if (!m_dictionary) {
        m_dictionary = std::make_unique<LocalDictionary>();
        // The spelling marks' dictionaries, when they are ready, serve base forms too.
        SpellDictionaries* spelling = m_spellCheck->dictionaries();
        m_dictionary->setSpellingSource([spelling](const QString& code) { return spelling->dictionary(code); });
        connect(m_dictionary.get(), &LocalDictionary::translationsIndexed, this, [this] {
            vexa::guarded([&] {
                if (!m_answerIncomplete || dictionarySetting() == DictionarySetting::RaeOnly)
                    return;
                const DictionaryAnswer answer = m_dictionary->lookUp(m_answerWord);
                m_localAnswerHtml = vexa::answerHtml(answer);
                m_answerIncomplete = !answer.pending.isEmpty();
                showAnswer(true);
            });
        });
    }
    return *m_dictionary;
}

void TfSYS_HID::showLocalAnswer(const QString& word)
{
    m_answerWord = vexa::collapsedBlanks(word);
    m_localAnswerHtml.clear();
    m_answerIncomplete = false;
    if (!m_answerWord.isEmpty()) {
        const DictionaryAnswer answer = dictionary().lookUp(m_answerWord);
        m_localAnswerHtml = vexa::answerHtml(answer);
        m_answerIncomplete = !answer.pending.isEmpty();
    }
    lookUpOnServer(m_answerWord);
    showAnswer(false);
}

void TfSYS_HID::lookUpOnServer(const QString& word)
{
    // A look-up still running for the word before goes.
    m_dictJob.reset();
    m_serverAnswerHtml.clear();
    const QString address = eURLDict->text().trimmed();
    if (address.isEmpty() || word.isEmpty())
        return;
    DictAddress server;
    try {
        server = vexa::parseDictAddress(address);
    } catch (const Exception& e) {
        m_serverAnswerHtml = vexa::serverFailureHtml(address, e.message());
        return;
    }
    m_dictJob = std::make_unique<DictLookupJob>(server, word);
    m_dictJob->setLimits(kDictLimits);
    m_serverAnswerHtml = vexa::serverWaitingHtml(server.text());
    DictLookupJob* job = m_dictJob.get();
    connect(job, &Job::finished, this, [this, job, name = server.text()] {
        if (m_dictJob.get() != job)
            return;
        m_serverAnswerHtml = job->state() == Job::State::Succeeded ? vexa::serverAnswerHtml(name, job->answer())
                                                                   : vexa::serverFailureHtml(name, job->errorMessage());
        // Not from inside its own signal.
        m_dictJob.release()->deleteLater();
        showAnswer(true);
    });
    job->start();
}

void TfSYS_HID::showAnswer(bool keepScrolling)
{
    QScrollBar* bar = tbDiccionario->verticalScrollBar();
    const int at = bar->value();
    tbDiccionario->setHtml(m_localAnswerHtml + m_serverAnswerHtml);
    bar->setValue(keepScrolling ? at : 0);
}
