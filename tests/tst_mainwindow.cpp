/*
 * A Qt Test suite that builds and shows a fresh main window before each test function or data row,
 * then checks it against fixed expectations. It covers titles, page order, control captions and
 * positions, language lists, settings defaults and how settings follow their controls, tab order,
 * actions, menus and the toolbar, edit-action enabling, and double-click clearing. It also covers
 * layout: controls fit their parents, captions share a baseline with their controls, and the two
 * translation boxes share extra height. Data-driven tests pair a _data function that fills a table
 * with a body that runs once per row through QFETCH. The file-level helpers checkWhole and
 * lowestInk serve layoutHolds and captionsOnBaseline, and cleanup fails any test that leaves text
 * in the message recorder.
 */
#include "CheckerPage.h"
#include "Dialogs.h"
#include "DictionaryPage.h"
#include "FileNameEdit.h"
#include "MessageRecorder.h"
#include "PFocusHelper.h"
#include "Settings.h"
#include "SettingsPage.h"
#include "StartPage.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// What a row of a table expects of the settings after its control changed.
using SettingsChange = void (*)(Settings&);
// Registering the function-pointer type lets QTest::addColumn<SettingsChange> and QFETCH carry it
// through a test table; without it those calls do not compile.
Q_DECLARE_METATYPE(SettingsChange)

// The main window as a user first meets it: names, captions, defaults,
// order of pages and controls, actions and the window-level handlers.
class tst_MainWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after every test function and every data row, so each
    // row starts from a newly built window.
    void init();
    void cleanup();
    void windowAndClientSize();
    void pages_data();
    void pages();
    void controls_data();
    void controls();
    void languageLists();
    void settingsDefaults();
    void settingsFollowTheirControls_data();
    void settingsFollowTheirControls();
    void tabOrder_data();
    void tabOrder();
    void actions_data();
    void actions();
    void menusAndToolBar();
    void editActionsOffBeforeAnyTextBox();
    void editActionsFollowTheFocusedBox();
    void editActionsRunOnTheFocusedBox();
    void ctrlQClosesFromATextBox();
    void doubleClickEmptiesBoxes_data();
    void doubleClickEmptiesBoxes();
    void statusLabelEmptyAfterShow();
    void layoutHolds_data();
    void layoutHolds();
    void captionsOnBaseline_data();
    void captionsOnBaseline();
    void translationBoxesShareHeight_data();
    void translationBoxesShareHeight();

private:
    // Owned by the test: created in init and deleted in cleanup.
    TfSYS_HID* m_window = nullptr;
    // Cleared in init and required to hold no texts in cleanup.
    MessageRecorder m_messages;
};

void tst_MainWindow::init()
{
    m_messages.clear();
    m_window = new TfSYS_HID;
    m_window->show();
    // Waiting for exposure makes geometry, focus and grabs reflect a mapped window; a failure here
    // aborts the test before its body runs.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_MainWindow::cleanup()
{
    // Deleting first means that texts recorded while the window is destroyed also count in the
    // check below.
    delete m_window;
    m_window = nullptr;
    // No test here expects a message box.
    QCOMPARE(m_messages.texts(), QStringList());
}

void tst_MainWindow::windowAndClientSize()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavolin Vexa: Herramientas para idiomas"));
    QCOMPARE(m_window->objectName(), QStringLiteral("fSYS_HID"));
    // 778 x 576 under the menu bar, whatever the menu bar measures.
    QCOMPARE(m_window->width(), 778);
    // The menu bar's height is subtracted, so the check holds whatever height the platform style
    // gives the menu bar.
    QCOMPARE(m_window->height() - m_window->menuBar()->height(), 576);
    // The toolbar and the tab widget must stack to fill the whole client height, leaving no gap
    // between or below them.
    QCOMPARE(m_window->ToolBar1->height() + m_window->pcTools->height(), 576);
    // The start page must be the current one right after show.
    QCOMPARE(m_window->pcTools->currentWidget(), m_window->tsInicio);
}

// clang-format off
void tst_MainWindow::pages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("hasImage");
    // Captions are compared exactly, trailing spaces and ampersand mnemonic markers included.
    QTest::newRow("start") << 0 << "tsInicio"
                           << "Tavolin " << true;
    QTest::newRow("translation") << 1 << "tsGTranslator"
                                 << "Google &Translator " << true;
    QTest::newRow("checker") << 2 << "tsStilus"
                             << "&Stilus.daedalus.es" << false;
    QTest::newRow("dictionary") << 3 << "tsRAE"
                                << "&RAE" << false;
    QTest::newRow("settings") << 4 << "tsConfigurar"
                              << "&Configurar " << true;
}
// clang-format on

void tst_MainWindow::pages()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, hasImage);
    QTabWidget* tabs = m_window->pcTools;
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->widget(index)->objectName(), name);
    QCOMPARE(tabs->tabText(index), caption);
    // Icon presence must match the column both ways, so a page marked false must have a null tab
    // icon.
    QCOMPARE(!tabs->tabIcon(index).isNull(), hasImage);
}

// clang-format off
void tst_MainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry"); // empty: not checked

    // The name serves both as the row tag and as the objectName to look up; omitting the rectangle
    // leaves a default QRect.
    auto row = [](const char* name, const char* cls, const QString& text, QRect g = {}) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << text << g;
    };
    row("mmoOrigen", "QPlainTextEdit", QString());
    row("mmoDestino", "QPlainTextEdit", QString());
    row("btnTranslateD", "QPushButton", QStringLiteral("&< Traducir"));
    row("btnTranslateO", "QPushButton", QStringLiteral("Traducir &>"));
    row("ckbBorrar", "QCheckBox", QStringLiteral("&Borrar contenido del destino"));
    row("lIdiomaO", "QLabel", QStringLiteral("Origen:"));
    row("icbIdiomaO", "QComboBox", QStringLiteral("es: Español"));
    row("lIdiomaD", "QLabel", QStringLiteral("Destino:"));
    row("icbIdiomaD", "QComboBox", QStringLiteral("en: Inglés"));
    row("Label3", "QLabel", QStringLiteral("Web:"));
    row("eStilusURL", "QLineEdit", QStringLiteral("http://"));
    // Exact rectangles are in the control's parent coordinates, so moving the control or its
    // parent's margins breaks these rows.
    row("btStilusRAE", "QPushButton", QStringLiteral("Archivo (txt/html/pdf/doc)"), QRect(72, 40, 153, 25));
    row("Label4", "QLabel", QStringLiteral("Documento:"));
    row("Label5", "QLabel", QStringLiteral("No puede hacerse desde aquí, hazlo manualmente desde la web"));
    row("Label2", "QLabel", QStringLiteral("Texto:"));
    row("mStilus", "QPlainTextEdit", QString());
    row("btStilus", "QPushButton", QStringLiteral("&Corregir"));
    row("Label6", "QLabel", QStringLiteral("Palabra:"));
    row("eRae", "QLineEdit", QString(), QRect(61, 12, 196, 21));
    row("btRae", "QPushButton", QStringLiteral("Consultar en Rae"), QRect(264, 8, 137, 25));
    row("GroupBox1", "QGroupBox", QStringLiteral("Google Translator"));
    row("GroupBox2", "QGroupBox", QStringLiteral("Stilus.daedalus.es (Corrector ortográfico y gramatical de español)"));
    row("GroupBox3", "QGroupBox", QStringLiteral("Buscon de RAE"));
    row("lURLBase", "QLabel", QStringLiteral("URL base de consulta"));
    row("Label1", "QLabel", QStringLiteral("URL base de consulta"));
    row("Label7", "QLabel", QStringLiteral("URL base de consulta"));
    row("lIM", "QLabel", QStringLiteral("Código idioma manual"));
    row("eIM", "QLineEdit", QString(), QRect(249, 54, 25, 24));
    row("btIrURLGT", "QPushButton", QStringLiteral("Ir a..."), QRect(716, 24, 42, 25));
    row("btIrStilus", "QPushButton", QStringLiteral("Ir a..."), QRect(716, 24, 42, 25));
    row("btIrRae", "QPushButton", QStringLiteral("Ir a..."), QRect(716, 24, 42, 25));
    row("iLogo", "ClickLabel", QString());
    row("imLogoTavolin", "ClickLabel", QString());
    // The expected texts come from the same macros the window uses.
    row("Label34", "ClickLabel", QStringLiteral(VEXA_MAKER_WEB_TEXT));
    row("lEmail", "ClickLabel", QStringLiteral(VEXA_MAKER_EMAIL_TEXT));
}
// clang-format on

void tst_MainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);

    // findChild searches the whole window recursively and returns the first match, so each listed
    // name must be unique across the pages.
    auto* w = m_window->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // The most-derived class name must match exactly, so a widget of a subclass of the expected
    // class fails.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QString shown;
    // QAbstractButton is tested first and covers push buttons and check boxes; a widget matching
    // no branch leaves shown empty, so its row must expect an empty text.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        shown = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        shown = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        shown = e->text();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        shown = m->toPlainText();
    else if (auto* c = qobject_cast<QComboBox*>(w))
        shown = c->currentText();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        shown = g->title();
    QCOMPARE(shown, text);
    if (!geometry.isEmpty())
        QCOMPARE(w->geometry(), geometry);
}

void tst_MainWindow::languageLists()
{
    // The order matters: both lists must hold these fourteen entries in exactly this sequence.
    const QStringList expected = { QStringLiteral("es: Español"), QStringLiteral("en: Inglés"),
        QStringLiteral("fr: Francés"), QStringLiteral("de: Alemán"), QStringLiteral("pt: Portugués"),
        QStringLiteral("it: Italiano"), QStringLiteral("ca: Catalán"), QStringLiteral("gl: Gallego"),
        QStringLiteral("ga: Irlandés"), QStringLiteral("sv: Sueco"), QStringLiteral("no: Noruego"),
        QStringLiteral("da: Danés"), QStringLiteral("is: Islandés"), QStringLiteral("nl: Holandés") };
    for (QComboBox* box : { m_window->tsGTranslator->icbIdiomaO, m_window->tsGTranslator->icbIdiomaD }) {
        QVERIFY(!box->isEditable());
        QCOMPARE(box->count(), expected.size());
        QCOMPARE(box->maxVisibleItems(), 17);
        for (int i = 0; i < box->count(); ++i) {
            QCOMPARE(box->itemText(i), expected.at(i));
            // The item data is the two-letter code in front of the caption, for example "fr:
            // Francés" gives "fr".
            QCOMPARE(box->itemData(i).toString(), expected.at(i).left(2));
            const QIcon flag = box->itemIcon(i);
            QVERIFY2(!flag.isNull(), qPrintable(expected.at(i)));
            // value(0) yields an invalid QSize when the icon reports no sizes, so each flag must
            // be built with an explicit 16 x 11 size.
            QCOMPARE(flag.availableSizes().value(0), QSize(16, 11));
        }
    }
    // The source list starts on the first entry and the target list on the second.
    QCOMPARE(m_window->tsGTranslator->icbIdiomaO->currentIndex(), 0);
    QCOMPARE(m_window->tsGTranslator->icbIdiomaD->currentIndex(), 1);
}

void tst_MainWindow::settingsDefaults()
{
    QCOMPARE(m_window->tsConfigurar->eURLGTranslate->text(), QStringLiteral("http://translate.google.es/translate_t"));
    QCOMPARE(m_window->tsConfigurar->eURLStilus->text(), QStringLiteral("http://stilus.daedalus.es/stilus-es.php"));
    QCOMPARE(m_window->tsConfigurar->eURLRAE->text(),
        QStringLiteral("http://buscon.rae.es/draeI/SrvltGUIBusUsual?origen=RAE&LEMA="));
    QCOMPARE(m_window->tsConfigurar->eIM->text(), QString());
    QVERIFY(m_window->tsGTranslator->ckbBorrar->isChecked());
    QVERIFY(m_window->tsStilus->fnStilus->isHidden());
    // The filter is a pipe-separated sequence of description and pattern pairs, compared as one
    // string.
    QCOMPARE(m_window->tsStilus->fnStilus->filter(),
        QStringLiteral("Soportados (txt/html/pdf/doc)|*.txt;*.html;*.htm;*.pdf;*.doc|Txt (*.txt)|*.txt|Html (*.html)|"
                       "*.html;*.htm|Pdf (*.pdf)|*.pdf|Doc (*.doc)|*.doc|Todos (*.*)|*.*"));
}

// clang-format off
void tst_MainWindow::settingsFollowTheirControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<SettingsChange>("change");
    // Each lambda is captureless, so it converts to the plain function pointer SettingsChange; it
    // edits a default Settings into what the row expects.
    auto row = [](const char* control, SettingsChange change) {
        QTest::newRow(control) << QString::fromLatin1(control) << change;
    };
    row("eURLGTranslate", [](Settings& s) { s.translatorAddress = QStringLiteral("nuevo"); });
    row("eURLStilus", [](Settings& s) { s.checkerAddress = QStringLiteral("nuevo"); });
    row("eURLRAE", [](Settings& s) { s.academyAddress = QStringLiteral("nuevo"); });
    row("eIM", [](Settings& s) { s.manualLanguage = QStringLiteral("nuevo"); });
    // The body picks the last entry of a list, so ApertiumServer must be the engine behind the
    // last entry of cbMotor.
    row("cbMotor", [](Settings& s) { s.engine = EngineSetting::ApertiumServer; });
    row("eURLApertium", [](Settings& s) { s.apertiumServer = QStringLiteral("nuevo"); });
    row("eURLLanguageTool", [](Settings& s) { s.languageToolServer = QStringLiteral("nuevo"); });
    row("eLenguaMaterna", [](Settings& s) { s.motherTongue = QStringLiteral("nuevo"); });
    // The body toggles the box once, so expecting false means the default is true.
    row("ckbLTPublico", [](Settings& s) { s.languageToolPublic = false; });
    row("cbDiccionario", [](Settings& s) { s.dictionary = DictionarySetting::RaeOnly; });
    row("eURLDict", [](Settings& s) { s.dictServer = QStringLiteral("nuevo"); });
}
// clang-format on

// What the pages read is what the settings page shows: the controls start
// from the defaults that every front door shares, and each control changes
// its own setting and no other.
void tst_MainWindow::settingsFollowTheirControls()
{
    QFETCH(QString, control);
    QFETCH(SettingsChange, change);
    SettingsPage* page = m_window->tsConfigurar;
    // Both views must start equal to a default-constructed Settings, which requires Settings to
    // provide operator==.
    QVERIFY(page->settings() == Settings {});
    QVERIFY(m_window->settings() == Settings {});

    QWidget* w = page->findChild<QWidget*>(control);
    QVERIFY(w);
    // Line edits get "nuevo", lists jump to their last entry and check boxes flip; any other kind
    // of control is left unchanged.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(QStringLiteral("nuevo"));
    else if (auto* list = qobject_cast<QComboBox*>(w))
        list->setCurrentIndex(list->count() - 1);
    else if (auto* box = qobject_cast<QCheckBox*>(w))
        box->toggle();
    Settings expected;
    change(expected);
    // Comparing the whole struct proves that no other field changed with this control.
    QVERIFY(page->settings() == expected);
    // There is no event processing in between, so the window must see the page's change
    // synchronously.
    QVERIFY(m_window->settings() == expected);
}

// clang-format off
void tst_MainWindow::tabOrder_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    // Each row lists the expected named, visible, enabled tab stops of a page in Tab order,
    // starting from the first name.
    QTest::newRow("translation") << 1
                                 << QStringList { "icbIdiomaO", "ckbAlEscribir", "mmoOrigen", "icbIdiomaD", "btnTranslateD",
                                        "btnTranslateO", "ckbBorrar", "mmoDestino" };
    QTest::newRow("checker") << 2 << QStringList { "eStilusURL", "btStilusRAE", "mStilus", "btStilus", "btRevisarGramatica" };
    QTest::newRow("dictionary") << 3 << QStringList { "eRae", "btRae" };
    QTest::newRow("settings") << 4
                              << QStringList { "eURLGTranslate", "btIrURLGT", "eIM", "eURLStilus", "btIrStilus",
                                     "eURLRAE", "btIrRae" };
    QTest::newRow("start") << 0 << QStringList { "Label34", "lEmail" };
    // The server's address is off until its engine is chosen.
    QTest::newRow("settings below the services")
        << 4 << QStringList { "btIrRae", "cbMotor", "cbDiccionario", "eURLDict", "eURLLanguageTool", "eLenguaMaterna",
                              "ckbLTPublico" };
}
// clang-format on

void tst_MainWindow::tabOrder()
{
    QFETCH(int, page);
    QFETCH(QStringList, order);
    m_window->pcTools->setCurrentIndex(page);
    QWidget* sheet = m_window->pcTools->widget(page);
    // Walk the focus chain as Tab does, keeping the page's own tab stops.
    QStringList seen;
    // The walk starts at the first expected widget rather than at the page's first tab stop.
    QWidget* w = m_window->findChild<QWidget*>(order.first());
    // The guard ends the walk after 500 steps if the chain cycles without supplying enough names,
    // and the walk stops once seen is as long as order, so stops after the last listed name are
    // not checked.
    for (int guard = 0; guard < 500 && seen.size() < order.size(); ++guard) {
        // Widgets outside the page, without Tab focus, hidden, disabled, unnamed or already seen
        // are skipped, so the start page's ClickLabels must accept Tab focus to appear.
        if (sheet->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()
            && !w->objectName().isEmpty() && !seen.contains(w->objectName()))
            seen << w->objectName();
        w = w->nextInFocusChain();
    }
    QCOMPARE(seen, order);
}

// clang-format off
void tst_MainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("image");
    QTest::addColumn<QKeySequence>("shortcut");
    // Columns: object name, menu text, and the dynamic properties category, hint and imageIndex,
    // then the shortcut; an image of -1 means no icon.
    QTest::newRow("undo") << "acUndo"
                          << "&Deshacer"
                          << "Ediccion" << QStringLiteral("Deshacer|Rehacer la última acción") << 6
                          << QKeySequence(QStringLiteral("Ctrl+Z"));
    QTest::newRow("copy") << "EditCopy1"
                          << "&Copiar"
                          << "Ediccion"
                          << "Copia lo seleccionado y lo coloca en el Portapapeles" << 3 << QKeySequence();
    QTest::newRow("cut") << "EditCut1"
                         << "Cor&tar"
                         << "Ediccion"
                         << "Corta lo seleccionado y lo coloca en el Portapapeles" << 4 << QKeySequence();
    QTest::newRow("paste") << "EditPaste1"
                           << "&Pegar"
                           << "Ediccion"
                           << "Pega el contenido del Portapapeles" << 5 << QKeySequence();
    QTest::newRow("select all") << "EditSelectAll1"
                                << "Seleccionar Todo"
                                << "Ediccion"
                                << "Seleccionar todo" << -1 << QKeySequence();
    QTest::newRow("close") << "acCerrarForm"
                           << "Cerrar Formulario"
                           << "Acciones"
                           << "Cerrar el Formulario Activo" << 2 << QKeySequence(QStringLiteral("Ctrl+Q"));
}
// clang-format on

void tst_MainWindow::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, category);
    QFETCH(QString, hint);
    QFETCH(int, image);
    QFETCH(QKeySequence, shortcut);
    auto* action = m_window->findChild<QAction*>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    // These are dynamic properties read by name; a missing one gives an invalid QVariant, which
    // reads as an empty string or 0.
    QCOMPARE(action->property("category").toString(), category);
    QCOMPARE(action->property("hint").toString(), hint);
    QCOMPARE(action->property("imageIndex").toInt(), image);
    // A negative index must come with a null icon and any other index with a real one.
    QCOMPARE(action->icon().isNull(), image < 0);
    QCOMPARE(action->shortcut(), shortcut);
}

void tst_MainWindow::menusAndToolBar()
{
    // The menu bar's actions are its top-level menus, here exactly two.
    const QList<QAction*> menus = m_window->menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("&Acciones"));
    QCOMPARE(menus.at(0)->menu()->actions(), QList<QAction*> { m_window->acCerrarForm });
    QCOMPARE(menus.at(1)->text(), QStringLiteral("&Edición"));
    const QList<QAction*> edits = menus.at(1)->menu()->actions();
    // Eight entries: the five edit actions, a separator, then the spelling and grammar actions.
    QCOMPARE(edits.size(), 8);
    QCOMPARE(edits.mid(0, 5),
        (QList<QAction*> { m_window->EditCopy1, m_window->EditCut1, m_window->EditPaste1, m_window->EditSelectAll1,
            m_window->acUndo }));
    QVERIFY(edits.at(5)->isSeparator());
    QCOMPARE(edits.at(6), m_window->RevisarOrtografia1);
    QCOMPARE(edits.at(7), m_window->RevisarGramatica1);

    QStringList order;
    // Only direct children whose names begin with "ToolButton" are counted, and only their number
    // is compared.
    for (QObject* child : m_window->ToolBar1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->objectName().startsWith(QLatin1String("ToolButton")))
            order << child->objectName();
    QCOMPARE(order.size(), 7);
    // This is the expected left-to-right order; ToolButton4 (copy) sits before ToolButton3 (cut).
    QList<QWidget*> buttons = { m_window->ToolButton1, m_window->ToolButton2, m_window->ToolButton4,
        m_window->ToolButton3, m_window->ToolButton5, m_window->ToolButton8, m_window->ToolButton9 };
    // The x positions must strictly increase along the list.
    for (int i = 1; i < buttons.size(); ++i)
        QVERIFY(buttons.at(i - 1)->x() < buttons.at(i)->x());
    QCOMPARE(m_window->ToolButton1->defaultAction(), m_window->acCerrarForm);
    QCOMPARE(m_window->ToolButton4->defaultAction(), m_window->EditCopy1);
    QCOMPARE(m_window->ToolButton3->defaultAction(), m_window->EditCut1);
    QCOMPARE(m_window->ToolButton5->defaultAction(), m_window->EditPaste1);
    QCOMPARE(m_window->ToolButton9->defaultAction(), m_window->acUndo);
    QCOMPARE(m_window->ToolButton1->size(), QSize(29, 28));
    QCOMPARE(m_window->ToolButton2->width(), 10);
    QCOMPARE(m_window->ToolBar1->iconSize(), QSize(22, 22));
}

void tst_MainWindow::editActionsOffBeforeAnyTextBox()
{
    // Text on the clipboard, and no text box has had the focus yet.
    QApplication::clipboard()->setText(QStringLiteral("hola"));
    // A second window on the stack, destroyed when the function returns and before cleanup runs;
    // only its own actions are checked.
    TfSYS_HID fresh;
    fresh.show();
    // The window must be active so that focusWidget reflects it and not m_window.
    QVERIFY(QTest::qWaitForWindowActive(&fresh));
    QWidget* focused = QApplication::focusWidget();
    // Precondition: the focus is on no text box, so all five actions must stay off even though the
    // clipboard holds text.
    QVERIFY(!qobject_cast<QLineEdit*>(focused) && !qobject_cast<QPlainTextEdit*>(focused));
    for (QAction* a : { fresh.Copiar1, fresh.Cortar1, fresh.Pegar1, fresh.SeleccionarTodo1, fresh.Deshacer1 })
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
}

void tst_MainWindow::editActionsFollowTheFocusedBox()
{
    // A snapshot of the five edit actions' enabled flags, taken at once.
    struct State {
        bool copy, cut, paste, selectAll, undo;
    };
    auto state = [&] {
        return State { m_window->EditCopy1->isEnabled(), m_window->EditCut1->isEnabled(),
            m_window->EditPaste1->isEnabled(), m_window->EditSelectAll1->isEnabled(), m_window->acUndo->isEnabled() };
    };
    // An empty clipboard keeps paste off until the step that sets text.
    QApplication::clipboard()->clear();
    m_window->pcTools->setCurrentWidget(m_window->tsRAE);
    // The window must be active for setFocus to move the real focus; QTRY_VERIFY then waits for
    // the focus events to arrive.
    QApplication::setActiveWindow(m_window);

    // A button has the focus: no text box, nothing to do.
    m_window->tsRAE->btRae->setFocus();
    QTRY_VERIFY(m_window->tsRAE->btRae->hasFocus());
    State s = state();
    QVERIFY(!s.copy && !s.cut && !s.paste && !s.selectAll && !s.undo);

    // An empty box: nothing is possible yet.
    m_window->tsRAE->eRae->setFocus();
    QTRY_VERIFY(m_window->tsRAE->eRae->hasFocus());
    s = state();
    QVERIFY(!s.copy && !s.cut && !s.paste && !s.selectAll && !s.undo);

    // After typing with no selection, select all and undo are on and copy and cut stay off; paste
    // is not checked here.
    QTest::keyClicks(m_window->tsRAE->eRae, QStringLiteral("hola"));
    s = state();
    QVERIFY(!s.copy && !s.cut && s.selectAll && s.undo);

    // The state is read without waiting, so the actions must update as soon as the selection
    // changes.
    m_window->tsRAE->eRae->selectAll();
    s = state();
    QVERIFY(s.copy && s.cut);

    QApplication::clipboard()->setText(QStringLiteral("x"));
    // QTRY_VERIFY allows the clipboard's change notification to arrive late.
    QTRY_VERIFY(m_window->EditPaste1->isEnabled());

    // With the box read-only, cut, paste and undo must be off; deselecting and selecting again
    // produces a selection change after the switch, so the actions are recomputed.
    m_window->tsRAE->eRae->setReadOnly(true);
    m_window->tsRAE->eRae->deselect();
    m_window->tsRAE->eRae->selectAll();
    s = state();
    QVERIFY(s.copy && !s.cut && !s.paste && s.selectAll && !s.undo);
    // Restored so that the box is left editable.
    m_window->tsRAE->eRae->setReadOnly(false);
}

void tst_MainWindow::editActionsRunOnTheFocusedBox()
{
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    QApplication::setActiveWindow(m_window);
    QPlainTextEdit* memo = m_window->tsGTranslator->mmoOrigen;
    memo->setPlainText(QStringLiteral("Hola, mundo"));
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    // Each action works on the focused memo, not on a fixed widget.
    m_window->EditSelectAll1->trigger();
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("Hola, mundo"));
    m_window->EditCopy1->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Hola, mundo"));
    m_window->EditCut1->trigger();
    QVERIFY(memo->toPlainText().isEmpty());
    QVERIFY(m_window->acUndo->isEnabled());
    // Undo after the cut brings back the whole text.
    m_window->acUndo->trigger();
    QCOMPARE(memo->toPlainText(), QStringLiteral("Hola, mundo"));
    // Moving to the end clears the selection, so the paste inserts "Hola, mundo" after the
    // existing text instead of replacing it, giving "Hola, mundoHola, mundo".
    memo->moveCursor(QTextCursor::End);
    m_window->EditPaste1->trigger();
    QCOMPARE(memo->toPlainText(), QStringLiteral("Hola, mundoHola, mundo"));
}

void tst_MainWindow::ctrlQClosesFromATextBox()
{
    m_window->pcTools->setCurrentWidget(m_window->tsStilus);
    QApplication::setActiveWindow(m_window);
    m_window->tsStilus->mStilus->setFocus();
    QTRY_VERIFY(m_window->tsStilus->mStilus->hasFocus());
    // Ctrl+Q is sent to the plain text edit, so the window-level shortcut must still fire while a
    // text box holds the focus.
    QTest::keyClick(m_window->tsStilus->mStilus, Qt::Key_Q, Qt::ControlModifier);
    // QTRY_VERIFY allows the close to take effect after the key event; cleanup still deletes the
    // hidden window.
    QTRY_VERIFY(!m_window->isVisible());
}

// clang-format off
void tst_MainWindow::doubleClickEmptiesBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    // Each row names a plain text edit or a line edit and the page that holds it.
    QTest::newRow("source") << "mmoOrigen" << 1;
    QTest::newRow("result") << "mmoDestino" << 1;
    QTest::newRow("checker text") << "mStilus" << 2;
    QTest::newRow("checker address") << "eStilusURL" << 2;
    QTest::newRow("dictionary word") << "eRae" << 3;
}
// clang-format on

void tst_MainWindow::doubleClickEmptiesBoxes()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    m_window->pcTools->setCurrentIndex(page);
    auto* w = m_window->findChild<QWidget*>(name);
    QWidget* target = w;
    // A plain text edit receives mouse events on its viewport, so the double click must target the
    // viewport.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->setPlainText(QStringLiteral("uno\ndos"));
        target = memo->viewport();
    } else {
        // Any widget that is not a plain text edit is treated as a line edit, so every row must
        // name one of the two kinds.
        qobject_cast<QLineEdit*>(w)->setText(QStringLiteral("palabra"));
    }
    // The point (5, 5) lies inside the text area of both kinds of box.
    QTest::mouseDClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        QCOMPARE(memo->toPlainText(), QString());
    else
        QCOMPARE(qobject_cast<QLineEdit*>(w)->text(), QString());
}

void tst_MainWindow::statusLabelEmptyAfterShow()
{
    QCOMPARE(m_window->tsGTranslator->lStatus->text(), QString());
    // The source box starts empty and says what to do.
    QCOMPARE(m_window->tsGTranslator->mmoOrigen->toPlainText(), QString());
    // Only part of the placeholder is checked: it must mention "Traducir".
    QVERIFY(m_window->tsGTranslator->mmoOrigen->placeholderText().contains(QStringLiteral("Traducir")));
}

// clang-format off
void tst_MainWindow::layoutHolds_data()
{
    QTest::addColumn<bool>("smallest");
    QTest::newRow("designed size") << false;
    QTest::newRow("smallest size") << true;
}
// clang-format on

// Every control of the container whole: inside its parent, its caption
// readable, no box, button or focus frame on a caption's text, pictures
// scaled rather than cut and text boxes a few lines high.
static void checkWhole(QWidget* container, int frameMargin)
{
    // Direct children only; the function recurses into group boxes and plain frames itself.
    const QList<QWidget*> children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        // Hidden widgets and top-level windows take no part in the page's layout and are skipped.
        if (!w->isVisible() || w->isWindow())
            continue;
        const QString name = w->objectName();
        // A failed check returns only from this call of checkWhole, so a recursive caller and
        // layoutHolds carry on.
        QVERIFY2(container->rect().contains(w->geometry()), qPrintable(name + QStringLiteral(" leaves its parent")));
        QString text;
        // Mnemonic ampersands are not drawn, so they are removed before the text is measured.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text().remove(QLatin1Char('&'));
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        // Widgets that are neither buttons nor labels have empty text, so needed is 0 and the
        // width check passes for them.
        const int needed = w->fontMetrics().horizontalAdvance(text);
        QVERIFY2(w->width() >= needed, qPrintable(name + QStringLiteral(" clips its text")));
        // A list's hint is as wide as its longest entry.
        if (qobject_cast<QComboBox*>(w))
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(name + QStringLiteral(" cuts an entry")));
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->pixmap().isNull()) {
            // deviceIndependentSize divides by the pixmap's pixel ratio, so a 64-pixel pixmap at
            // ratio 2 counts as 32 x 32.
            const QSize picture = l->pixmap().deviceIndependentSize().toSize();
            QVERIFY2(l->contentsRect().width() >= picture.width() && l->contentsRect().height() >= picture.height(),
                qPrintable(name + QStringLiteral(" cuts its picture")));
            QVERIFY2(!picture.isEmpty(), qPrintable(name + QStringLiteral(" lost its picture")));
        }
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            // Integer division counts only whole lines: a 50-pixel viewport with 16-pixel spacing
            // gives 3 and passes, and 47 gives 2 and fails.
            const int lines = memo->viewport()->height() / memo->fontMetrics().lineSpacing();
            QVERIFY2(lines >= 3, qPrintable(name + QStringLiteral(" shows fewer than three lines")));
        }
        // The exact metaObject comparison matches plain QFrame only, not its subclasses such as
        // QLabel.
        if (qobject_cast<QGroupBox*>(w) || w->metaObject() == &QFrame::staticMetaObject)
            checkWhole(w, frameMargin);
        // The overlap check below runs only for labels that show text.
        if (!qobject_cast<QLabel*>(w) || text.isEmpty())
            continue;
        auto* label = static_cast<QLabel*>(w);
        // alignedRect places a rectangle the size of the text inside the label according to its
        // alignment, so only the drawn text, not the whole label, must stay clear.
        const QRect textRect = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
            QSize(needed, label->fontMetrics().height()), label->geometry());
        for (QWidget* other : children) {
            // Other labels may overlap this label; only non-label controls are tested against its
            // text.
            if (other == w || !other->isVisible() || other->isWindow() || qobject_cast<QLabel*>(other))
                continue;
            // Controls that take Tab focus are inflated by the focus-frame margin on every side:
            // with a margin of 2, a control at (10, 10, 80 x 25) is tested as (8, 8, 84 x 29).
            const int m = (other->focusPolicy() & Qt::TabFocus) ? frameMargin : 0;
            QVERIFY2(!other->geometry().adjusted(-m, -m, m, m).intersects(textRect),
                qPrintable(other->objectName() + QStringLiteral(" or its focus frame covers ") + name));
        }
    }
}

void tst_MainWindow::layoutHolds()
{
    QFETCH(bool, smallest);
    if (smallest) {
        // Far below what the pages need: the window stops at its minimum.
        m_window->resize(200, 150);
        QVERIFY(m_window->width() < 778);
        // Both dimensions must end below the designed size, proving the layout accepts a smaller
        // window.
        QVERIFY(m_window->height() < 596);
        qInfo("smallest window: %d x %d", m_window->width(), m_window->height());
    }
    for (int page = 0; page < m_window->pcTools->count(); ++page) {
        m_window->pcTools->setCurrentIndex(page);
        QWidget* sheet = m_window->pcTools->widget(page);
        // Processing events lets the newly shown page finish its layout before it is measured.
        QCoreApplication::processEvents();
        // The margin passed is PFocusHelper1's Size(), used as the width of a focus frame around
        // tab stops.
        checkWhole(sheet, m_window->PFocusHelper1->Size());
        // checkWhole cannot stop this loop, so the failure state is read here to report which page
        // and size failed.
        if (QTest::currentTestFailed())
            qWarning("on page %s at %d x %d", qPrintable(sheet->objectName()), sheet->width(), sheet->height());
    }
}

// clang-format off
void tst_MainWindow::captionsOnBaseline_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("control");
    // Each row pairs a caption label with the control whose text should share its baseline; two
    // captions are paired with btStilusRAE.
    QTest::newRow("Web:") << "Label3" << "eStilusURL";
    QTest::newRow("Documento:") << "Label4" << "btStilusRAE";
    QTest::newRow("no puede hacerse") << "Label5" << "btStilusRAE";
    QTest::newRow("Texto:") << "Label2" << "mStilus";
    QTest::newRow("Palabra:") << "Label6" << "eRae";
    QTest::newRow("Origen:") << "lIdiomaO" << "icbIdiomaO";
    QTest::newRow("Destino:") << "lIdiomaD" << "icbIdiomaD";
    QTest::newRow("translator address") << "lURLBase" << "eURLGTranslate";
    QTest::newRow("manual code") << "lIM" << "eIM";
    QTest::newRow("checker address") << "Label1" << "eURLStilus";
    QTest::newRow("dictionary address") << "Label7" << "eURLRAE";
}
// clang-format on

// The lowest row of the page where the two pictures differ within area.
static int lowestInk(const QImage& with, const QImage& without, const QRect& area)
{
    // Rows are scanned from the bottom up, so the first differing pixel gives the lowest row with
    // ink; -1 means the two images agree everywhere in the area.
    for (int y = area.bottom(); y >= area.top(); --y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y))
                return y;
        }
    }
    return -1;
}

void tst_MainWindow::captionsOnBaseline()
{
    QFETCH(QString, caption);
    QFETCH(QString, control);
    auto* label = m_window->findChild<QLabel*>(caption);
    auto* box = m_window->findChild<QWidget*>(control);
    QVERIFY(label && box);
    // The page holding the control is made current so that both widgets are laid out and painted
    // when grabbed.
    for (int page = 0; page < m_window->pcTools->count(); ++page) {
        if (m_window->pcTools->widget(page)->isAncestorOf(box))
            m_window->pcTools->setCurrentIndex(page);
    }
    // mapTo below needs this parent to be an ancestor of the control, so each row's label and
    // control must sit under the same widget.
    QWidget* parent = label->parentWidget();
    QCoreApplication::processEvents();

    // Letters without descenders, drawn and not drawn: only the text differs.
    auto setTexts = [&](const QString& text) {
        label->setText(text);
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            edit->setText(text);
        else if (auto* button = qobject_cast<QPushButton*>(box))
            button->setText(text);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(box))
            memo->setPlainText(text);
        else if (auto* list = qobject_cast<QComboBox*>(box))
            list->setItemText(list->currentIndex(), text);
    };
    // Capitals without descenders put the lowest ink on the baseline; everything else is identical
    // between the two grabs.
    setTexts(QStringLiteral("HHHH"));
    const QImage with = parent->grab().toImage();
    setTexts(QString());
    const QImage without = parent->grab().toImage();
    // Grabs are taken at the device pixel ratio, so logical rectangles are scaled: at ratio 2, a
    // label at (10, 20) sized 50 x 16 covers (20, 40) sized 100 x 32 in the image.
    const qreal ratio = with.devicePixelRatio();
    auto area = [&](const QWidget* w) {
        const QRect r(w->mapTo(parent, QPoint()), w->size());
        return QRect(r.topLeft() * ratio, r.size() * ratio).intersected(with.rect());
    };
    const int captionInk = lowestInk(with, without, area(label));
    const int controlInk = lowestInk(with, without, area(box));
    // Both widgets must have drawn some text, otherwise the comparison means nothing.
    QVERIFY(captionInk >= 0 && controlInk >= 0);
    // The baselines must match to the exact pixel row.
    QCOMPARE(captionInk, controlInk);
}

// clang-format off
void tst_MainWindow::translationBoxesShareHeight_data()
{
    QTest::addColumn<int>("extra");
    // An odd height checks the rounding when the extra space is split between the two boxes.
    QTest::newRow("taller") << 300;
    QTest::newRow("taller by an odd height") << 301;
    QTest::newRow("lower") << -40;
}
// clang-format on

void tst_MainWindow::translationBoxesShareHeight()
{
    QFETCH(int, extra);
    TfSYS_HID& w = *m_window;
    w.pcTools->setCurrentWidget(w.tsGTranslator);
    QCoreApplication::processEvents();
    // The controls in the row between the two boxes, whose positions must follow the source box.
    QWidget* const row[] = { w.tsGTranslator->lIdiomaD, w.tsGTranslator->icbIdiomaD, w.tsGTranslator->btnTranslateD,
        w.tsGTranslator->btnTranslateO, w.tsGTranslator->lStatus, w.tsGTranslator->ckbBorrar };
    auto offsets = [&] {
        QList<int> list;
        for (const QWidget* control : row)
            list << control->y() - w.tsGTranslator->mmoOrigen->geometry().bottom();
        list << w.tsGTranslator->mmoDestino->y() - w.tsGTranslator->mmoOrigen->geometry().bottom();
        return list;
    };
    const QList<int> before = offsets();
    const int source = w.tsGTranslator->mmoOrigen->height();
    const int target = w.tsGTranslator->mmoDestino->height();
    const int page = w.tsGTranslator->height();

    // The window grows or shrinks by extra; QTRY_COMPARE waits until the page has taken all of it.
    w.resize(w.width(), w.height() + extra);
    QTRY_COMPARE(w.tsGTranslator->height(), page + extra);
    const int sourceGrew = w.tsGTranslator->mmoOrigen->height() - source;
    const int targetGrew = w.tsGTranslator->mmoDestino->height() - target;
    // Both boxes take their half, and the row between them moves with the
    // source box's lower edge.
    QCOMPARE(sourceGrew + targetGrew, extra);
    // 301 splits into 150 and 151, so a difference of one pixel is allowed; -40 gives -20 to each
    // box.
    QVERIFY2(qAbs(sourceGrew - targetGrew) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(sourceGrew).arg(targetGrew)));
    QCOMPARE(offsets(), before);
    // geometry().bottom() is y + height - 1, so the target box must end exactly 4 pixels above the
    // page's last row.
    QCOMPARE(w.tsGTranslator->mmoDestino->geometry().bottom(), w.tsGTranslator->height() - 4);
}

// QTEST_MAIN builds the QApplication and runs every private slot in order; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
