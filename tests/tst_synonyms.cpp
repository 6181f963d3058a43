/*
 * Checks the "Sinónimos" submenu that the spelling context menu adds to the window's text boxes,
 * using the installed thesauri. menuAt asks the box's SpellContextMenu for a menu at a word, keeps
 * it in m_menu and waits for the submenu to stop showing its loading entry. The helpers flatten a
 * menu tree into text and find entries by name so that tests can compare lists and trigger
 * replacements. One window is shared, with init resetting both language lists, and cleanup frees
 * the menu and fails the test if any message was shown; the tests on loading and closing build
 * their own windows.
 */
#include "MessageRecorder.h"
#include "SpellCheck.h"
#include "SpellContextMenu.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QThreadPool>
#include <QtTest>

// "Sinónimos" in the context menus of the window's three text boxes, with
// the thesauri and Hunspell dictionaries that scripts/vexa.sh installs.
namespace {

// The text carries the ampersand that marks the menu's keyboard shortcut, so it is compared in
// that form.
QMenu* synonymsOf(const QMenu* menu)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("&Sinónimos"))
            return a->menu();
    }
    return nullptr;
}

// Every entry of a menu and its submenus, depth first: submenus as "title>".
QStringList entriesOf(const QMenu* menu)
{
    // Separators come out as "|", so that tests can check where the groups of synonyms break.
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            texts << QStringLiteral("|");
        else if (a->menu())
            texts << a->text() + QStringLiteral(">") << entriesOf(a->menu());
        else
            texts << a->text();
    }
    return texts;
}

// The placeholder entry shown until the synonyms have loaded.
const QString kLoading = QStringLiteral("Cargando sinónimos…");

QAction* entryNamed(const QMenu* menu, const QString& text)
{
    // Only entries without a submenu can match; a submenu's title is never returned, but its
    // entries are searched first.
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* inside = entryNamed(a->menu(), text))
                return inside;
        } else if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

class tst_Synonyms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void inTheBoxsLanguage_data();
    void inTheBoxsLanguage();
    void replacesKeepingCapitalsInOneUndoStep_data();
    void replacesKeepingCapitalsInOneUndoStep();
    void selectedPhrase();
    void manySensesGetSubmenus();
    void rightClickOnAnyWord();
    void loadingThenFilledInPlace();
    void closingWhileLoading();

private:
    QMenu* menuAt(QPlainTextEdit* box, const QString& word);

    std::unique_ptr<TfSYS_HID> m_window;
    MessageRecorder m_messages;
    std::unique_ptr<QMenu> m_menu;
};

void tst_Synonyms::initTestCase()
{
    m_window = std::make_unique<TfSYS_HID>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void tst_Synonyms::init()
{
    m_messages.clear();
    // Every test starts from the first entry of the source list and the second of the translation
    // list.
    m_window->tsGTranslator->icbIdiomaO->setCurrentIndex(0);
    m_window->tsGTranslator->icbIdiomaD->setCurrentIndex(1);
}

void tst_Synonyms::cleanup()
{
    m_menu.reset();
    // Any message shown during a test fails it here.
    QCOMPARE(m_messages.texts(), QStringList());
}

QMenu* tst_Synonyms::menuAt(QPlainTextEdit* box, const QString& word)
{
    SpellContextMenu* menus = m_window->findChild<SpellCheck*>()->contextMenu(box);
    // The position is one past the first letter of the word, so it falls inside the word and not
    // on its edge; with "una casa grande" and "casa", that is 5.
    m_menu.reset(menus->createMenu(int(box->toPlainText().indexOf(word)) + 1));
    QMenu* list = synonymsOf(m_menu.get());
    // Filled in when the synonyms come.
    if (list && !QTest::qWaitFor([list] { return !entriesOf(list).contains(kLoading); }, 30000))
        return nullptr;
    return list;
}

// clang-format off
void tst_Synonyms::inTheBoxsLanguage_data()
{
    QTest::addColumn<QString>("box");
    // The checker box has no language list, so its rows use -1 and no list is changed.
    QTest::addColumn<int>("language"); // of the box's list; -1: none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("entries"); // some, in this order
    QTest::newRow("source, Spanish") << "mmoOrigen" << 0 << "una casa grande" << "casa" << QStringList { "vivienda", "domicilio" };
    // An inflected word gives a heading naming its base form before the synonyms of that form.
    QTest::newRow("source, inflected") << "mmoOrigen" << 0 << "ellos corrieron" << "corrieron" << QStringList { "De «correr» (forma base)", "andar", "transcurrir" };
    QTest::newRow("source follows its list") << "mmoOrigen" << 2 << "une maison" << "maison" << QStringList { "logis", "demeure" };
    QTest::newRow("source, no thesaurus") << "mmoOrigen" << 13 << "een huis" << "huis" << QStringList { "Sin diccionario de sinónimos de holandés en este equipo" };
    // A sense with several synonyms shows as a submenu, which entriesOf writes with a trailing
    // ">".
    QTest::newRow("translation, English") << "mmoDestino" << 1 << "a house" << "house" << QStringList { "(noun) dwelling, home, domicile…>", "dwelling (generic term)" };
    QTest::newRow("translation follows its list") << "mmoDestino" << 9 << "ett hus" << "hus" << QStringList { "byggnad" };
    QTest::newRow("checker, Spanish") << "mStilus" << -1 << "Hay que correr." << "correr" << QStringList { "andar", "|", "embalar" };
    QTest::newRow("a marked word") << "mStilus" << -1 << "la cancion" << "cancion" << QStringList { "(Sin sinónimos)" };
}
// clang-format on

void tst_Synonyms::inTheBoxsLanguage()
{
    QFETCH(QString, box);
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(QStringList, entries);
    auto* edit = m_window->findChild<QPlainTextEdit*>(box);
    QVERIFY(edit);
    if (box == QLatin1String("mmoOrigen"))
        m_window->tsGTranslator->icbIdiomaO->setCurrentIndex(language);
    else if (box == QLatin1String("mmoDestino"))
        m_window->tsGTranslator->icbIdiomaD->setCurrentIndex(language);
    edit->setPlainText(text);
    QMenu* list = menuAt(edit, word);
    QVERIFY(list);
    const QStringList shown = entriesOf(list);
    qsizetype from = 0;
    for (const QString& e : entries) {
        // Searching from just past the last match means the listed entries must appear in this
        // order, though others may come between them.
        const qsizetype at = shown.indexOf(e, from);
        QVERIFY2(at >= 0, qPrintable(e + QStringLiteral(" in ") + shown.join(u',')));
        from = at + 1;
    }
    // Its place: after any spelling entries, before the box's own.
    const QList<QAction*> actions = m_menu->actions();
    const qsizetype at = actions.indexOf(list->menuAction());
    // The synonyms entry is followed by a separator and then by the first entry of the box's
    // standard menu.
    QVERIFY(actions.at(at + 1)->isSeparator());
    const std::unique_ptr<QMenu> own(edit->createStandardContextMenu());
    QCOMPARE(actions.at(at + 2)->text(), own->actions().value(0)->text());
}

// clang-format off
void tst_Synonyms::replacesKeepingCapitalsInOneUndoStep_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("result");
    QTest::newRow("small letters") << "una casa grande" << "casa" << "vivienda" << "una vivienda grande";
    QTest::newRow("capital") << "Casa grande" << "Casa" << "vivienda" << "Vivienda grande";
    QTest::newRow("all capitals") << "UNA CASA" << "CASA" << "vivienda" << "UNA VIVIENDA";
    // The chosen synonym replaces the word as it is, without taking the word's inflection.
    QTest::newRow("base form's") << "ellos corrieron" << "corrieron" << "andar" << "ellos andar";
    // The thesaurus mark in brackets is dropped from the replacement.
    QTest::newRow("marked in the thesaurus") << "un abalorio" << "abalorio" << "cuentecilla (NoRAE)" << "un cuentecilla";
}
// clang-format on

void tst_Synonyms::replacesKeepingCapitalsInOneUndoStep()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(QString, chosen);
    QFETCH(QString, result);
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    box->clear();
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // The text is typed so that it enters the box's undo history; a single Ctrl+Z must then bring
    // it back whole.
    QTest::keyClicks(box, text);
    QMenu* list = menuAt(box, word);
    QVERIFY(list);
    QAction* entry = entryNamed(list, chosen);
    QVERIFY2(entry, qPrintable(entriesOf(list).join(u',')));
    entry->trigger();
    QCOMPARE(box->toPlainText(), result);
    // The window's undo takes back the replacement and only that.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), text);
}

void tst_Synonyms::selectedPhrase()
{
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    box->setPlainText(QStringLiteral("Sin embargo, llueve."));
    QTextCursor selection(box->document());
    selection.setPosition(0);
    // The selection covers offsets 0 to 11, "Sin embargo", so the synonyms are for the whole
    // phrase.
    selection.setPosition(11, QTextCursor::KeepAnchor);
    box->setTextCursor(selection);
    QMenu* list = menuAt(box, QStringLiteral("embargo"));
    QVERIFY(list);
    QAction* entry = entryNamed(list, QStringLiteral("no obstante"));
    QVERIFY2(entry, qPrintable(entriesOf(list).join(u',')));
    entry->trigger();
    // The capital of the selected phrase carries over to its replacement.
    QCOMPARE(box->toPlainText(), QStringLiteral("No obstante, llueve."));
}

void tst_Synonyms::manySensesGetSubmenus()
{
    // "run" has 55 senses: each is a submenu named by its first synonyms.
    QPlainTextEdit* box = m_window->tsGTranslator->mmoDestino;
    box->setPlainText(QStringLiteral("a run"));
    QMenu* list = menuAt(box, QStringLiteral("run"));
    QVERIFY(list);
    // With that many senses each one is a submenu at the top level of the list.
    QVERIFY(list->actions().size() >= 40);
    QAction* first = list->actions().first();
    QVERIFY(first->menu());
    QCOMPARE(first->text(), QStringLiteral("(noun) tally, score"));
    QAction* entry = entryNamed(first->menu(), QStringLiteral("score (generic term)"));
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(box->toPlainText(), QStringLiteral("a score"));
}

void tst_Synonyms::rightClickOnAnyWord()
{
    // A right click on a word the spelling dictionary knows opens our menu.
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    box->setPlainText(QStringLiteral("una casa"));
    QTextCursor inWord(box->document());
    inWord.setPosition(6);
    // The cursor rectangle is in viewport coordinates; it is mapped to the window because the
    // click is sent to the window handle.
    const QPoint point = box->viewport()->mapTo(m_window.get(), box->cursorRect(inWord).center());
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, point);
    QMenu* menu = nullptr;
    // The menu opens through the event loop, so the test waits for it to become the active popup.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QVERIFY(synonymsOf(menu));
    menu->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void tst_Synonyms::loadingThenFilledInPlace()
{
    // The first "Sinónimos" of a run: the menu opens at once, says that the
    // synonyms are loading, and the open submenu fills in where it is.
    TfSYS_HID w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QPlainTextEdit* box = w.tsGTranslator->mmoOrigen;
    box->setPlainText(QStringLiteral("una casa"));
    QTextCursor inWord(box->document());
    // Offset 6 of "una casa" falls inside "casa".
    inWord.setPosition(6);
    // The right click's own event, delivered here and now: nothing else
    // runs until the menu is looked at.
    const QPoint point = box->cursorRect(inWord).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, box->viewport()->mapToGlobal(point));
    QApplication::sendEvent(box->viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QMenu* list = synonymsOf(menu);
    QVERIFY(list);
    QCOMPARE(entriesOf(list), QStringList { kLoading });
    // The loading entry is shown disabled, so it cannot be chosen.
    QVERIFY(!list->actions().constFirst()->isEnabled());

    // Making the submenu's action active opens the submenu while it is still loading.
    menu->setActiveAction(list->menuAction());
    QVERIFY(list->isVisible());
    QCOMPARE(entriesOf(list), QStringList { kLoading });
    const QPointer<QMenu> open(list);
    QTRY_VERIFY_WITH_TIMEOUT(entryNamed(list, QStringLiteral("vivienda")), 30000);
    // The same submenu, still open under the same menu, whole on the screen.
    QVERIFY(open);
    QVERIFY(list->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), list);
    QVERIFY(menu->isVisible());
    QVERIFY(!entriesOf(list).contains(kLoading));
    // The filled-in submenu is moved or sized to fit on the available part of its screen.
    QVERIFY(list->screen()->availableGeometry().contains(list->geometry()));
    entryNamed(list, QStringLiteral("vivienda"))->trigger();
    QCOMPARE(box->toPlainText(), QStringLiteral("una vivienda"));
    menu->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void tst_Synonyms::closingWhileLoading()
{
    // A window closed while the submenu waits for a thesaurus: the window
    // goes at once, the load ends in the worker, and its answer finds
    // nothing to fill.
    auto w = std::make_unique<TfSYS_HID>();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The translation box is given another language, whose thesaurus is still loading when the
    // menu opens.
    w->tsGTranslator->icbIdiomaD->setCurrentIndex(3);
    QPlainTextEdit* box = w->tsGTranslator->mmoDestino;
    box->setPlainText(QStringLiteral("ein Haus"));
    SpellContextMenu* menus = w->findChild<SpellCheck*>()->contextMenu(box);
    // Offset 6 of "ein Haus" falls inside "Haus".
    QMenu* menu = menus->createMenu(6);
    menu->popup(w->mapToGlobal(QPoint(20, 20)));
    const QPointer<QMenu> list(synonymsOf(menu));
    QVERIFY(list);
    QCOMPARE(entriesOf(list), QStringList { kLoading });
    w.reset();
    // Destroying the window destroys the open menu and its submenu with it.
    QVERIFY(!list);
    // Letting the worker finish and then delivering its posted result checks that the late answer
    // fills nothing and leaves no popup open.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activePopupWidget());
}

QTEST_MAIN(tst_Synonyms)
#include "tst_synonyms.moc"
