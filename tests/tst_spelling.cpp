/*
 * Drives the main window's spell-checking end to end with real dictionaries, using one fresh
 * window per test. init fills the source box with "Hola", shows the window and waits until it is
 * active; cleanup deletes it and fails the test if any message was recorded. Marks are read from
 * the red wavy format ranges in each block's layout, and context menus are compared by their entry
 * texts, with separators written as "|". Dictionaries become ready only after a wait, so most
 * tests open the translation page first, wait up to kDictionaryWait for Spanish, and then poll for
 * marks. Checks that something did not happen use a short fixed wait instead.
 */
#include "CheckerPage.h"
#include "Languages.h"
#include "MessageRecorder.h"
#include "SpellCheck.h"
#include "SpellContextMenu.h"
#include "SpellDictionaries.h"
#include "SpellHighlighter.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>

namespace {

// Upper bound in milliseconds for each wait on a dictionary being read; checks made after the
// needed dictionary is already loaded use the default QTRY timeout instead.
constexpr int kDictionaryWait = 60000;

// The words under a red wavy line in a box, in order.
QStringList markedWords(const QPlainTextEdit* box)
{
    // Walks every block and reads the format ranges stored in its layout, which are laid over the
    // text rather than written into the document; only red wave underlines count, and each range's
    // start and length cut its word out of that block's text, in block and range order.
    QStringList words;
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline
                && r.format.underlineColor() == QColor(Qt::red))
                words << b.text().mid(r.start, r.length);
        }
    }
    return words;
}

// Gives the cursor position just after the first letter of the first match at or after from, so it
// lies inside the word: for "hola cancion", indexOf gives 5 and the result is 6. A missing word
// gives -1 + 1 = 0.
int positionIn(const QPlainTextEdit* box, const QString& word, int from = 0)
{
    return int(box->toPlainText().indexOf(word, from)) + 1;
}

QStringList actionTexts(const QMenu* menu)
{
    // Separators become "|" so a whole menu compares as one list, including where its groups are
    // divided.
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts;
}

// The menu of an unmarked word: "Sinónimos" on top of the box's own entries.
QStringList withSynonyms(const QStringList& own) { return QStringList { u"&Sinónimos"_qs, QStringLiteral("|") } + own; }

// One notch of a mouse wheel turned towards the user over a list.
void wheelDown(QComboBox* list)
{
    // The event lands at the list's centre; an angle delta of (0, -120) is one standard notch of
    // 120 eighths of a degree, with negative y meaning towards the user, which a QComboBox turns
    // into a move to the next entry.
    const QPointF at = QRectF(list->rect()).center();
    QWheelEvent event(
        at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the list, so it goes through the list's own wheel handling without the
    // window system.
    QApplication::sendEvent(list, &event);
}

// Turns the entry's visible text into the language code that the dictionaries are keyed by.
QString codeAt(const QComboBox* list, int index) { return vexa::languageCode(list->itemText(index)); }

QAction* actionNamed(const QMenu* menu, const QString& text)
{
    // Compares the full text, mnemonic ampersand included, so callers pass "&Ignorar"; returns the
    // first match, or nullptr when no entry matches.
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

} // namespace

// Spelling marks in the window's three text boxes with the real Debian
// dictionaries: what is marked, in which language, the context menu's
// suggestions and "Ignorar", the menu switch, and that nothing else of the
// boxes changes.
class tst_Spelling : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noDictionaryReadAtStartUp();
    void marksUnknownWords_data();
    void marksUnknownWords();
    void marksFollowTheLanguageList();
    void suggestionReplacesTheWordInOneUndoStep();
    void contextMenuOnAMarkedWord_data();
    void contextMenuOnAMarkedWord();
    void contextMenuElsewhereIsTheBoxsOwn();
    void ignoreClearsTheWordEverywhere();
    void menuItemTurnsEveryMarkOff();
    void marksLeaveTextUndoAndActionsAlone();
    void missingDictionaryLeavesNoMarks();
    void wheelReadsOnlyWhereTheListRests();
    void dictionariesNoBoxUsesAreFreed();
    void noSuggestionsForAWordOutsideTheCharset();

private:
    // The first SpellCheck found among the window's descendants; every test that calls this relies
    // on the window having one.
    SpellCheck* spellCheck() const { return m_window->findChild<SpellCheck*>(); }
    // Shows the translation page and waits for its source box's Spanish marks.
    bool openTranslationPage();

    // Created anew in init and deleted in cleanup, so no marks, dictionaries or menu state carry
    // over from one test to the next.
    TfSYS_HID* m_window = nullptr;
    // Cleared in init; cleanup fails the test unless its texts are empty at the end.
    MessageRecorder m_messages;
};

void tst_Spelling::init()
{
    m_messages.clear();
    m_window = new TfSYS_HID;
    // Text in the source box, as a person would have typed it.
    m_window->tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("Hola"));
    m_window->show();
    // Both waits must succeed before any test body runs, since keyboard and mouse input below need
    // an exposed, active window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Typing needs the focus, which a bare X server gives only when asked.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_Spelling::cleanup()
{
    // Deleting first means messages printed while the window and its dictionaries are torn down
    // are included in the comparison below.
    delete m_window;
    m_window = nullptr;
    QCOMPARE(m_messages.texts(), QStringList());
}

bool tst_Spelling::openTranslationPage()
{
    // Showing the page shows the source box, which holds "Hola" from init; the result is true once
    // the Spanish dictionary object exists, false if kDictionaryWait runs out first.
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    return QTest::qWaitFor(
        [this] { return spellCheck()->dictionaries()->dictionary(QStringLiteral("es")); }, kDictionaryWait);
}

void tst_Spelling::noDictionaryReadAtStartUp()
{
    SpellDictionaries* dictionaries = spellCheck()->dictionaries();
    // The short wait lets queued events run, so a read started after start-up would already have
    // changed a status.
    QTest::qWait(50);
    // The start page shows no text box: nothing is read yet.
    for (const char* code : { "es", "en" })
        QCOMPARE(dictionaries->status(QLatin1String(code)), SpellDictionaries::Status::NotRequested);
    // Shown with its text, the source box asks for Spanish.
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    // Checked right after the switch, without waiting: the request is made as the box is shown,
    // even though reading finishes later.
    QVERIFY(dictionaries->status(QStringLiteral("es")) != SpellDictionaries::Status::NotRequested);
    QTRY_COMPARE_WITH_TIMEOUT(
        dictionaries->status(QStringLiteral("es")), SpellDictionaries::Status::Ready, kDictionaryWait);
    // The empty English box has needed nothing so far.
    QCOMPARE(dictionaries->status(QStringLiteral("en")), SpellDictionaries::Status::NotRequested);
}

// clang-format off
void tst_Spelling::marksUnknownWords_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("language"); // entry of the box's list, -1: none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The row names say which language each list entry stands for; expected lists every marked
    // occurrence in order.
    QTest::newRow("source, Spanish") << "mmoOrigen" << 0 << u"La cancion y la canción."_qs << QStringList { "cancion" };
    // All-capital words and capitalised names pass, while the same name in lower case is marked.
    QTest::newRow("source, capitals and names") << "mmoOrigen" << 0 << u"ESPAÑA y Madrid, no madrid."_qs << QStringList { "madrid" };
    // The number with a unit, the word with digits, the ordinal, the URL, the e-mail and the www
    // address all contain or resemble words but stay unmarked; only the bare "cancion" at the end
    // is marked.
    QTest::newRow("source, digits and addresses") << "mmoOrigen" << 0
        << u"10km covid-19 el 1.º http://ejemplo.es/cancion pepe@cancion.es www.cancion.es cancion"_qs
        << QStringList { "cancion" };
    // Each block is checked on its own, and the empty line between blocks adds nothing.
    QTest::newRow("source, several lines") << "mmoOrigen" << 0 << u"uno\ncancion\n\ndos cancion"_qs
        << QStringList { "cancion", "cancion" };
    QTest::newRow("source, Norwegian") << "mmoOrigen" << 10 << u"blåbærsyltetøy blabaersyltetoy"_qs
        << QStringList { "blabaersyltetoy" };
    QTest::newRow("source, Irish") << "mmoOrigen" << 8 << u"Éireannach Eireannach"_qs << QStringList { "Eireannach" };
    QTest::newRow("result, English") << "mmoDestino" << -1 << u"The colour of the colur."_qs << QStringList { "colur" };
    // The apostrophe and the middle dot join their parts into one word each, so the misspelt unit
    // is "l'estui" as a whole.
    QTest::newRow("result, Catalan") << "mmoDestino" << 6 << u"l'estiu col·lecció l'estui"_qs << QStringList { "l'estui" };
    QTest::newRow("checker, Spanish") << "mStilus" << -1 << u"La cancion y la canción."_qs << QStringList { "cancion" };
}
// clang-format on

void tst_Spelling::marksUnknownWords()
{
    QFETCH(QString, box);
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QVERIFY(openTranslationPage());
    auto* memo = m_window->findChild<QPlainTextEdit*>(box);
    QVERIFY(memo);
    // The source box follows the upper list and other boxes the lower one; -1 touches neither, so
    // the English result row and the checker row keep what the window gives them.
    if (language >= 0)
        (memo == m_window->tsGTranslator->mmoOrigen ? m_window->tsGTranslator->icbIdiomaO
                                                    : m_window->tsGTranslator->icbIdiomaD)
            ->setCurrentIndex(language);
    // The checker's page is not shown (that would start the browser engine):
    // its box is marked with the Spanish dictionary the source box loaded.
    memo->setPlainText(text);
    QTRY_COMPARE_WITH_TIMEOUT(markedWords(memo), expected, kDictionaryWait);
}

void tst_Spelling::marksFollowTheLanguageList()
{
    QVERIFY(openTranslationPage());
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    box->setPlainText(u"canción colour"_qs);
    QTRY_COMPARE(markedWords(box), QStringList { "colour" });
    m_window->tsGTranslator->icbIdiomaO->setCurrentIndex(1);
    // Entry 1 swaps the outcome, so "canción" becomes unknown and "colour" known; its dictionary
    // may first have to be read, hence the long timeout.
    QTRY_COMPARE_WITH_TIMEOUT(markedWords(box), QStringList { u"canción"_qs }, kDictionaryWait);
    m_window->tsGTranslator->icbIdiomaO->setCurrentIndex(0);
    // Back on entry 0 the Spanish dictionary is still held, so the default timeout suffices.
    QTRY_COMPARE(markedWords(box), QStringList { "colour" });
    // The lower list leaves the upper box alone.
    m_window->tsGTranslator->icbIdiomaD->setCurrentIndex(0);
    // An absence cannot be polled for, so a short fixed wait gives any wrong re-marking the chance
    // to show before the check.
    QTest::qWait(50);
    QCOMPARE(markedWords(box), QStringList { "colour" });
}

void tst_Spelling::suggestionReplacesTheWordInOneUndoStep()
{
    QVERIFY(openTranslationPage());
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    box->clear();
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // Typed rather than set, so the text comes from keyboard input into the box, and Ctrl+Z later
    // has typing to return to.
    QTest::keyClicks(box, QStringLiteral("hola cancion"));
    QTRY_COMPARE(markedWords(box), QStringList { "cancion" });

    // The menu is built for a position inside "cancion" without being shown, and is owned here so
    // it is deleted when the test ends.
    std::unique_ptr<QMenu> menu(spellCheck()->contextMenu(box)->createMenu(positionIn(box, QStringLiteral("cancion"))));
    QAction* replacement = actionNamed(menu.get(), u"canción"_qs);
    // On failure the message lists every entry the menu did have.
    QVERIFY2(replacement, qPrintable(actionTexts(menu.get()).join(u',')));
    replacement->trigger();
    QCOMPARE(box->toPlainText(), u"hola canción"_qs);
    // Checked without waiting: with the dictionary loaded, the new word is checked at once.
    QCOMPARE(markedWords(box), QStringList());

    // Ctrl+Z, the window's undo, takes back the replacement and only that.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("hola cancion"));
    QCOMPARE(markedWords(box), QStringList { "cancion" });
}

// clang-format off
void tst_Spelling::contextMenuOnAMarkedWord_data()
{
    QTest::addColumn<bool>("menuKey");
    QTest::newRow("right click") << false;
    QTest::newRow("menu key") << true;
}
// clang-format on

void tst_Spelling::contextMenuOnAMarkedWord()
{
    QFETCH(bool, menuKey);
    QVERIFY(openTranslationPage());
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    box->setPlainText(QStringLiteral("la cancion de hoy"));
    QTRY_COMPARE(markedWords(box), QStringList { "cancion" });
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());

    QTextCursor inWord(box->document());
    // Adding 2 to positionIn puts the cursor three letters into the word, away from both of its
    // edges.
    inWord.setPosition(positionIn(box, QStringLiteral("cancion")) + 2);
    const QPoint point = box->cursorRect(inWord).center();
    if (menuKey) {
        // What the window system sends for the menu key: a keyboard context
        // menu event to the focused box at its cursor.
        box->setTextCursor(inWord);
        // Uses the input method's cursor rectangle, the point a keyboard request would carry,
        // instead of the point computed above.
        const QPoint at = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, box->mapToGlobal(at));
        QApplication::sendEvent(box, &event);
    } else {
        // Through the window, as the platform delivers it, so that Qt turns
        // the press into a context menu event.
        QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, box->viewport()->mapTo(m_window, point));
    }
    // The menu pops up without a loop of its own.
    QMenu* menu = nullptr;
    // Polls until the active popup is a QMenu, assigning it in the same expression.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    const QStringList texts = actionTexts(menu);
    QCOMPARE(texts.value(0), u"canción"_qs);
    const qsizetype ignore = texts.indexOf(QStringLiteral("&Ignorar"));
    // "&Ignorar" must follow at least one suggestion and at most kMaxSuggestions of them, which
    // bounds how many suggestions the menu lists.
    QVERIFY2(ignore > 0 && ignore <= SpellContextMenu::kMaxSuggestions, qPrintable(texts.join(u',')));
    QCOMPARE(texts.value(ignore + 1), QStringLiteral("|"));
    // The box's own entries follow, the undo entry among them.
    QVERIFY(texts.size() > ignore + 4);

    QAction* replacement = menu->actions().at(0);
    // The first entry is clicked where it is drawn, and the popup must have closed before the text
    // is checked.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(replacement).center());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(box->toPlainText(), u"la canción de hoy"_qs);
}

void tst_Spelling::contextMenuElsewhereIsTheBoxsOwn()
{
    QVERIFY(openTranslationPage());
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    box->setPlainText(QStringLiteral("la cancion de hoy"));
    QTRY_COMPARE(markedWords(box), QStringList { "cancion" });
    // The box's standard menu is the reference; each menu here must equal it with the synonyms
    // entry and a separator on top.
    const std::unique_ptr<QMenu> own(box->createStandardContextMenu());
    SpellContextMenu* spelling = spellCheck()->contextMenu(box);
    for (const char* word : { "la", "de", "hoy" }) {
        const std::unique_ptr<QMenu> menu(spelling->createMenu(positionIn(box, QLatin1String(word))));
        QCOMPARE(actionTexts(menu.get()), withSynonyms(actionTexts(own.get())));
    }
    // Right after the word still counts as on it; one blank further does not.
    const int end = positionIn(box, QStringLiteral("cancion")) - 1 + 7;
    const std::unique_ptr<QMenu> atEnd(spelling->createMenu(end));
    QCOMPARE(actionTexts(atEnd.get()).value(0), u"canción"_qs);
    const std::unique_ptr<QMenu> past(spelling->createMenu(end + 1));
    QCOMPARE(actionTexts(past.get()), withSynonyms(actionTexts(own.get())));
}

void tst_Spelling::ignoreClearsTheWordEverywhere()
{
    QVERIFY(openTranslationPage());
    // "cancion" is unknown to both the Spanish and the English dictionary.
    m_window->tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("una cancion, otra cancion"));
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("Cancion and CANCION"));
    m_window->tsStilus->mStilus->setPlainText(QStringLiteral("cancion y cansion"));
    // The English result box is awaited first with the long timeout, as its dictionary is the one
    // still to be read; the other boxes use Spanish.
    QTRY_COMPARE_WITH_TIMEOUT(
        markedWords(m_window->tsGTranslator->mmoDestino), (QStringList { "Cancion", "CANCION" }), kDictionaryWait);
    QTRY_COMPARE(markedWords(m_window->tsGTranslator->mmoOrigen), (QStringList { "cancion", "cancion" }));
    QTRY_COMPARE(markedWords(m_window->tsStilus->mStilus), (QStringList { "cancion", "cansion" }));

    const std::unique_ptr<QMenu> menu(spellCheck()
                                          ->contextMenu(m_window->tsGTranslator->mmoOrigen)
                                          ->createMenu(positionIn(m_window->tsGTranslator->mmoOrigen, "cancion")));
    QAction* ignore = actionNamed(menu.get(), QStringLiteral("&Ignorar"));
    QVERIFY(ignore);
    ignore->trigger();
    // Ignoring applies at once to every box and every letter case, "Cancion" and "CANCION"
    // included, while the nearby misspelling "cansion" stays marked.
    QCOMPARE(markedWords(m_window->tsGTranslator->mmoOrigen), QStringList());
    QCOMPARE(markedWords(m_window->tsGTranslator->mmoDestino), QStringList());
    QCOMPARE(markedWords(m_window->tsStilus->mStilus), QStringList { "cansion" });
    // Nothing was written into the text.
    QCOMPARE(m_window->tsGTranslator->mmoOrigen->toPlainText(), QStringLiteral("una cancion, otra cancion"));

    // Typed again, the word stays unmarked.
    m_window->tsGTranslator->mmoOrigen->setFocus();
    QTRY_VERIFY(m_window->tsGTranslator->mmoOrigen->hasFocus());
    m_window->tsGTranslator->mmoOrigen->moveCursor(QTextCursor::End);
    QTest::keyClicks(m_window->tsGTranslator->mmoOrigen, QStringLiteral(" cancion cancionn"));
    // Compared without waiting: new typing is checked as it happens, the ignored word passing and
    // "cancionn" being marked.
    QCOMPARE(markedWords(m_window->tsGTranslator->mmoOrigen), QStringList { "cancionn" });
}

void tst_Spelling::menuItemTurnsEveryMarkOff()
{
    // The item is a checkable action in the edit menu that starts checked, so spelling is on when
    // the window opens.
    QAction* item = m_window->RevisarOrtografia1;
    QVERIFY(item);
    QCOMPARE(item->objectName(), QStringLiteral("RevisarOrtografia1"));
    QCOMPARE(item->text(), u"&Revisar ortografía"_qs);
    QVERIFY(item->isCheckable());
    QVERIFY(item->isChecked());
    QVERIFY(m_window->Edicin1->actions().contains(item));

    QVERIFY(openTranslationPage());
    m_window->tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("cancion"));
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("colur"));
    m_window->tsStilus->mStilus->setPlainText(QStringLiteral("cancion"));
    QTRY_COMPARE_WITH_TIMEOUT(
        markedWords(m_window->tsGTranslator->mmoDestino), QStringList { "colur" }, kDictionaryWait);
    QTRY_COMPARE(markedWords(m_window->tsGTranslator->mmoOrigen), QStringList { "cancion" });
    QTRY_COMPARE(markedWords(m_window->tsStilus->mStilus), QStringList { "cancion" });

    item->trigger();
    // Triggering unchecks it, and the marks in all three boxes are gone at once, without waiting.
    QVERIFY(!item->isChecked());
    for (QPlainTextEdit* box :
        { m_window->tsGTranslator->mmoOrigen, m_window->tsGTranslator->mmoDestino, m_window->tsStilus->mStilus })
        QCOMPARE(markedWords(box), QStringList());
    // Off, the context menu has no spelling entries, and new text stays unmarked.
    const std::unique_ptr<QMenu> own(m_window->tsGTranslator->mmoOrigen->createStandardContextMenu());
    // Position 1 is inside "cancion", which would otherwise give the suggestion menu.
    const std::unique_ptr<QMenu> menu(spellCheck()->contextMenu(m_window->tsGTranslator->mmoOrigen)->createMenu(1));
    QCOMPARE(actionTexts(menu.get()), withSynonyms(actionTexts(own.get())));
    m_window->tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("otra cancion"));
    // New text and a new language both arrive while the item is off, and the short wait gives any
    // marking the chance to show.
    m_window->tsGTranslator->icbIdiomaO->setCurrentIndex(1);
    QTest::qWait(50);
    QCOMPARE(markedWords(m_window->tsGTranslator->mmoOrigen), QStringList());

    item->trigger();
    // Switched back on, the source box is checked again under entry 1, where both words are
    // marked, and the other two boxes get their earlier marks back.
    QTRY_COMPARE_WITH_TIMEOUT(
        markedWords(m_window->tsGTranslator->mmoOrigen), (QStringList { "otra", "cancion" }), kDictionaryWait);
    QCOMPARE(markedWords(m_window->tsGTranslator->mmoDestino), QStringList { "colur" });
    QCOMPARE(markedWords(m_window->tsStilus->mStilus), QStringList { "cancion" });
}

void tst_Spelling::marksLeaveTextUndoAndActionsAlone()
{
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // The cursor goes after "Hola" from init, so the typed text extends it.
    box->moveCursor(QTextCursor::End);
    // Typed before the dictionary is ready; the marks arrive afterwards.
    QTest::keyClicks(box, QStringLiteral(" cancion"));
    // The baseline is read as soon as typing ends, before any mark exists; the undo action must
    // already be enabled by the typing.
    const QString text = box->toPlainText();
    const int undoSteps = box->document()->availableUndoSteps();
    const bool undoEnabled = m_window->acUndo->isEnabled();
    const bool selectAllEnabled = m_window->EditSelectAll1->isEnabled();
    QVERIFY(undoEnabled);
    QTRY_COMPARE_WITH_TIMEOUT(markedWords(box), QStringList { "cancion" }, kDictionaryWait);

    // Compares against the baseline, including the cursor at the end and no redo steps, all of
    // which a mark written as an edit would disturb.
    auto unchanged = [&] {
        QCOMPARE(box->toPlainText(), text);
        QCOMPARE(box->document()->availableUndoSteps(), undoSteps);
        QCOMPARE(box->document()->availableRedoSteps(), 0);
        QCOMPARE(m_window->acUndo->isEnabled(), undoEnabled);
        QCOMPARE(m_window->EditSelectAll1->isEnabled(), selectAllEnabled);
        QCOMPARE(box->textCursor().position(), int(text.size()));
    };
    unchanged();
    // Off, on again, and a language change each re-mark the box; waiting for "Hola" to be marked
    // under entry 1 shows the last re-marking is done before the second check.
    m_window->RevisarOrtografia1->trigger();
    m_window->RevisarOrtografia1->trigger();
    m_window->tsGTranslator->icbIdiomaO->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(markedWords(box).contains(QStringLiteral("Hola")), kDictionaryWait);
    unchanged();

    // A box filled by the program is not modified by its marks either.
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("colur"));
    QTRY_COMPARE_WITH_TIMEOUT(
        markedWords(m_window->tsGTranslator->mmoDestino), QStringList { "colur" }, kDictionaryWait);
    // The box counts as unmodified and holds no undo step after its marks arrive.
    QVERIFY(!m_window->tsGTranslator->mmoDestino->document()->isModified());
    QCOMPARE(m_window->tsGTranslator->mmoDestino->document()->availableUndoSteps(), 0);
}

void tst_Spelling::missingDictionaryLeavesNoMarks()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QPlainTextEdit box;
    // Dictionaries are looked for under an empty temporary directory, so Spanish cannot be found;
    // this SpellCheck has no parent and lives only as long as the test.
    SpellCheck spelling(nullptr, empty.path());
    spelling.attach(&box, QStringLiteral("es"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Declared before the text that triggers the warning, so QTest swallows that one line instead
    // of printing it.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^Revisión ortográfica sin diccionario de «es»")));
    box.setPlainText(QStringLiteral("cancion"));
    QTRY_COMPARE_WITH_TIMEOUT(
        spelling.dictionaries()->status(QStringLiteral("es")), SpellDictionaries::Status::Missing, kDictionaryWait);
    // More text asks for nothing more: one line on standard error in all.
    box.appendPlainText(QStringLiteral("otra cancion"));
    // The wait gives any second request or mark the chance to show.
    QTest::qWait(50);
    QCOMPARE(markedWords(&box), QStringList());
    const std::unique_ptr<QMenu> own(box.createStandardContextMenu());
    const std::unique_ptr<QMenu> menu(spelling.contextMenu(&box)->createMenu(1));
    // A box attached directly gets no synonyms entry, and with no dictionary its menu equals the
    // standard one.
    QCOMPARE(actionTexts(menu.get()), actionTexts(own.get()));
}

void tst_Spelling::wheelReadsOnlyWhereTheListRests()
{
    QVERIFY(openTranslationPage());
    SpellDictionaries* dictionaries = spellCheck()->dictionaries();
    QComboBox* list = m_window->tsGTranslator->icbIdiomaO;
    // A nonsense word, so that whichever language the list ends on marks it, showing that language
    // was read.
    m_window->tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("xqzwv"));
    QCOMPARE(list->currentIndex(), 0);
    // A quick turn of the wheel: one step after the other, from the first
    // entry to the last.
    const int last = list->count() - 1;
    // Each notch moves one entry, so last notches lead from entry 0 to the last one: a list of 12
    // entries takes 11.
    for (int step = 0; step < last; ++step)
        wheelDown(list);
    QCOMPARE(list->currentIndex(), last);
    QTRY_COMPARE_WITH_TIMEOUT(
        dictionaries->status(codeAt(list, last)), SpellDictionaries::Status::Ready, kDictionaryWait);
    QTRY_COMPARE(markedWords(m_window->tsGTranslator->mmoOrigen), QStringList { "xqzwv" });
    // Entries the list only passed through were never requested, so reading waits for the list to
    // come to rest.
    for (int passed = 1; passed < last; ++passed)
        QCOMPARE(dictionaries->status(codeAt(list, passed)), SpellDictionaries::Status::NotRequested);
    // Spanish, read before, is kept.
    QCOMPARE(dictionaries->status(codeAt(list, 0)), SpellDictionaries::Status::Ready);
}

void tst_Spelling::dictionariesNoBoxUsesAreFreed()
{
    SpellDictionaries* dictionaries = spellCheck()->dictionaries();
    QComboBox* list = m_window->tsGTranslator->icbIdiomaO;
    // The checker's box keeps Spanish in use, the result box English.
    m_window->tsStilus->mStilus->setPlainText(QStringLiteral("cancion"));
    m_window->tsGTranslator->mmoDestino->setPlainText(QStringLiteral("colur"));
    // Text is set before the page is shown, so the first requests come with every box already
    // filled.
    m_window->tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("cancion"));
    QVERIFY(openTranslationPage());
    // The code is taken from the result list's current entry, which decides the result box's
    // language.
    const QString english
        = codeAt(m_window->tsGTranslator->icbIdiomaD, m_window->tsGTranslator->icbIdiomaD->currentIndex());
    QTRY_COMPARE_WITH_TIMEOUT(
        markedWords(m_window->tsGTranslator->mmoDestino), QStringList { "colur" }, kDictionaryWait);

    // The source list comes to rest on one language after another, each
    // read before the next.
    QStringList passed;
    // Spanish and the result box's code are skipped because they stay in use; the loop stops after
    // kKeptUnused + 3 codes or at the list's end, and waits for each code to be ready before
    // moving on.
    for (int index = 0; index < list->count() && passed.size() < SpellDictionaries::kKeptUnused + 3; ++index) {
        const QString code = codeAt(list, index);
        if (code == english || code == QLatin1String("es"))
            continue;
        list->setCurrentIndex(index);
        QTRY_COMPARE_WITH_TIMEOUT(dictionaries->status(code), SpellDictionaries::Status::Ready, kDictionaryWait);
        passed << code;
    }
    // The last code is still in use by the source box, so it is not counted among the unused ones.
    const QString resting = passed.takeLast();
    // With kKeptUnused as N, N + 3 codes are read and N + 2 remain after the resting one, so the
    // first 2 must be freed and the last N kept.
    const qsizetype freed = passed.size() - SpellDictionaries::kKeptUnused;
    for (qsizetype i = 0; i < passed.size(); ++i) {
        const bool kept = i >= freed;
        // A freed dictionary has no object and its status is NotRequested again, so it would be
        // read anew if asked for.
        QCOMPARE(dictionaries->dictionary(passed.at(i)) != nullptr, kept);
        QCOMPARE(dictionaries->status(passed.at(i)),
            kept ? SpellDictionaries::Status::Ready : SpellDictionaries::Status::NotRequested);
    }
    for (const QString& used : { QStringLiteral("es"), english, resting })
        QVERIFY2(dictionaries->dictionary(used), qPrintable(used));
    // Boxes whose dictionaries stayed in use still show their marks.
    QCOMPARE(markedWords(m_window->tsStilus->mStilus), QStringList { "cancion" });
    QCOMPARE(markedWords(m_window->tsGTranslator->mmoDestino), QStringList { "colur" });
}

void tst_Spelling::noSuggestionsForAWordOutsideTheCharset()
{
    QVERIFY(openTranslationPage());
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    // Norwegian's dictionary is written in ISO-8859-1, which has no "ł".
    m_window->tsGTranslator->icbIdiomaO->setCurrentIndex(10);
    QCOMPARE(codeAt(m_window->tsGTranslator->icbIdiomaO, 10), QStringLiteral("no"));
    box->setPlainText(u"huł hus"_qs);
    QTRY_COMPARE_WITH_TIMEOUT(markedWords(box), QStringList { u"huł"_qs }, kDictionaryWait);
    const std::unique_ptr<QMenu> menu(spellCheck()->contextMenu(box)->createMenu(positionIn(box, u"huł"_qs)));
    const QStringList texts = actionTexts(menu.get());
    // With no suggestion possible, a placeholder entry comes first, followed by "&Ignorar" and its
    // separator.
    QCOMPARE(texts.mid(0, 3), (QStringList { "(Sin sugerencias)", "&Ignorar", "|" }));
}

// Runs the slots in declaration order, with init and cleanup around each; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_Spelling)
#include "tst_spelling.moc"
