/*
 * Tests GrammarMarks and GrammarContextMenu on a real QPlainTextEdit that is shown on screen. init
 * builds a fresh box for each test and attaches a GrammarMarks and a GrammarContextMenu to it.
 * Each test feeds GrammarMatch values from match() through setFindings, then checks the result
 * three ways: the marked spans with underlined(), the painted pixels with inkUnder(), and the
 * menus by their action texts. Edits, undo, redo and menu opening go through QTest key and mouse
 * events, so the marks see them as they would from a person.
 */
#include "GrammarContextMenu.h"
#include "GrammarMarks.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

namespace {

// Builds a GrammarMatch over the occurrence-th hit of phrase (0 is the first). The offset comes
// from QString::indexOf, so it counts UTF-16 code units, like the box's positions. For example,
// "muy" with occurrence 1 in "muy muy" gives 0 and then 4. A phrase that is absent gives -1. The
// message is "Mensaje de " plus the rule, which the menu tests expect as a menu's first entry.
GrammarMatch match(const QString& text, const QString& phrase, const QString& rule, const QString& issueType,
    QStringList replacements = {}, int occurrence = 0)
{
    GrammarMatch m;
    m.offset = text.indexOf(phrase);
    // Each further search starts one past the previous hit, so occurrences that overlap are still
    // counted.
    for (int i = 0; i < occurrence; ++i)
        m.offset = text.indexOf(phrase, m.offset + 1);
    m.length = phrase.size();
    m.message = QStringLiteral("Mensaje de ") + rule;
    m.replacements = replacements;
    m.ruleId = rule;
    m.issueType = issueType;
    return m;
}

// Labels for the strings built by underlined(). Spelling, and any value outside the enum, falls
// out of the switch to "spelling", so every path returns.
QString kindName(GrammarKind kind)
{
    switch (kind) {
    case GrammarKind::Grammar:
        return QStringLiteral("grammar");
    case GrammarKind::Style:
        return QStringLiteral("style");
    case GrammarKind::Typography:
        return QStringLiteral("typography");
    case GrammarKind::Spelling:
        break;
    }
    return QStringLiteral("spelling");
}

// What the marks underline, in order, with their kinds: "los casa@grammar".
QStringList underlined(const QPlainTextEdit& box, const GrammarMarks& marks)
{
    QStringList found;
    const QString text = box.toPlainText();
    for (const GrammarMarks::Mark& m : marks.marks())
        found << text.mid(m.start, m.end - m.start) + u'@' + kindName(m.match.kind());
    return found;
}

// How many pixels of a colour's hue lie under a stretch of the box as it is
// drawn now; the wave is antialiased, so its pixels mix with the white.
int inkUnder(QPlainTextEdit& box, int start, int end, const QColor& colour)
{
    const QImage image = box.viewport()->grab().toImage();
    QTextCursor from(box.document());
    from.setPosition(start);
    QTextCursor to(box.document());
    to.setPosition(end);
    const QRect a = box.cursorRect(from);
    const QRect b = box.cursorRect(to);
    // Cursor rectangles are in logical pixels, while the grabbed image is in device pixels, so
    // each point is scaled by the ratio before it is read.
    const qreal ratio = image.devicePixelRatio();
    // The strip runs from the middle of the start character's row to 3 px below that row, and is
    // inset 2 px at each end so that ink belonging to neighbouring characters is not counted. It
    // follows only the start's row, so both ends must lie on one visual line.
    const QRect strip(QPoint(a.left() + 2, a.top() + a.height() / 2), QPoint(b.left() - 2, a.bottom() + 3));
    int n = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x) {
            const QPoint p(int(x * ratio), int(y * ratio));
            if (!image.rect().contains(p))
                continue;
            const QColor c = image.pixelColor(p);
            const int channels[3] = { c.red(), c.green(), c.blue() };
            const int wanted[3] = { colour.red(), colour.green(), colour.blue() };
            // The hue test compares the pixel's channel that is strongest in the wanted colour
            // with the one that is weakest. White, grey and black text have equal channels and
            // never count. For a wanted colour whose red is highest and blue lowest, a blended
            // pixel (255, 210, 128) counts because 255 - 128 = 127 > 70.
            const int strong = int(std::max_element(wanted, wanted + 3) - wanted);
            const int weak = int(std::min_element(wanted, wanted + 3) - wanted);
            n += channels[strong] - channels[weak] > 70 ? 1 : 0;
        }
    }
    return n;
}

// Separators become "|" so that expected lists show where they fall. Texts keep their & mnemonic
// escapes, which is why the expectations write "&&" and "re&gla".
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts;
}

// The match must be exact, escapes included. Returns nullptr when no action has that text.
QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// An edit of the box, as a person makes it.
enum class Edit { Type, Backspace, Delete, SelectAndType };

} // namespace

// Needed so that QTest::addColumn<Edit> and QFETCH can carry Edit in the data table.
Q_DECLARE_METATYPE(Edit)

// Grammar marks in a real text box: which characters they underline in
// which colour, how edits move or drop them, a replacement and its undo,
// ignored rules, and the context menu on a mark.
class tst_GrammarMarks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void marksTheMatchedCharacters();
    void laterCheckReplacesTheMarks();
    void drawnWhereverTheTextIs();
    void editsMoveOrDropMarks_data();
    void editsMoveOrDropMarks();
    void replacementIsOneUndoStep();
    void ignoreRuleForTheSession();
    void menuOnAMark();
    void menuOnOverlappingMarks();
    void menuElsewhereIsTheBaseMenu();
    void menuOpensByClickAndKey_data();
    void menuOpensByClickAndKey();

private:
    // Owns the box. The two pointers below are rebuilt by init for each test and are never deleted
    // by the test itself.
    std::unique_ptr<QPlainTextEdit> m_box;
    GrammarMarks* m_marks = nullptr;
    GrammarContextMenu* m_menu = nullptr;
};

void tst_GrammarMarks::init()
{
    // A new box per test function and per data row, so that no marks, ignored rules or undo
    // history carry over between tests.
    m_box = std::make_unique<QPlainTextEdit>();
    m_box->resize(600, 300);
    m_marks = new GrammarMarks(m_box.get());
    // With an empty base-menu function, the menu falls back on the box's standard context menu, as
    // menuElsewhereIsTheBaseMenu checks.
    m_menu = new GrammarContextMenu(m_box.get(), m_marks, {});
    m_box->show();
    // Pixel grabs and key clicks need the box shown and focused. A failure here fails the test
    // before its body runs.
    QVERIFY(QTest::qWaitForWindowActive(m_box.get()));
}

// Destroys the box before the next init builds a new one.
void tst_GrammarMarks::cleanup() { m_box.reset(); }

void tst_GrammarMarks::marksTheMatchedCharacters()
{
    // Characters outside the BMP before the matches take two code units
    // each; a mark one off would take half of one or a letter too many.
    const QString text = u"😀😀 Son los casa , y 𝄞 muy muy bien.\nOtra línea  aquí."_qs;
    m_box->setPlainText(text);
    const QList<GrammarMatch> matches {
        match(text, QStringLiteral("los casa"), QStringLiteral("AGREEMENT"), QStringLiteral("grammar")),
        match(text, QStringLiteral(" ,"), QStringLiteral("COMMA_SPACE"), QStringLiteral("typographical")),
        match(text, QStringLiteral("muy muy"), QStringLiteral("REPETITION"), QStringLiteral("duplication")),
        match(text, QStringLiteral("  "), QStringLiteral("DOUBLE_SPACE"), QStringLiteral("whitespace")),
        // Spelling is Hunspell's: never marked from the server.
        match(text, QStringLiteral("Otra"), QStringLiteral("MORFOLOGIK"), QStringLiteral("misspelling")),
    };
    // The expected list shows the kind mapping: "typographical" and "whitespace" both become
    // typography, "duplication" becomes style, and the "misspelling" match yields no mark.
    m_marks->setFindings(matches, text);
    QCOMPARE(underlined(*m_box, *m_marks),
        (QStringList { "los casa@grammar", " ,@typography", "muy muy@style", "  @typography" }));
    // Drawn under those characters in the kind's colour, and not elsewhere.
    const int casa = int(text.indexOf(QStringLiteral("los casa")));
    const int muy = int(text.indexOf(QStringLiteral("muy muy")));
    // A threshold above 3 allows for antialiasing at the wave's ends. The next line checks that
    // the grammar mark is not also painted in the style colour.
    QVERIFY(inkUnder(*m_box, casa, casa + 8, GrammarMarks::colour(GrammarKind::Grammar)) > 3);
    QCOMPARE(inkUnder(*m_box, casa, casa + 8, GrammarMarks::colour(GrammarKind::Style)), 0);
    QVERIFY(inkUnder(*m_box, muy, muy + 7, GrammarMarks::colour(GrammarKind::Style)) > 3);
    // Ending at casa - 1 leaves out the space just before "los", so this covers only the emoji,
    // "Son" and their spaces.
    QCOMPARE(inkUnder(*m_box, 0, casa - 1, GrammarMarks::colour(GrammarKind::Grammar)), 0);
    const int otra = int(text.indexOf(QStringLiteral("Otra")));
    // Any red-dominant ink under "Otra" would mean a spelling-looking mark was drawn from the
    // server's match.
    QCOMPARE(inkUnder(*m_box, otra, otra + 4, Qt::red), 0);
    // The text and its undo history are the user's.
    QCOMPARE(m_box->toPlainText(), text);
    // Putting marks on the text must add no undo step and must not set the modified flag.
    QCOMPARE(m_box->document()->availableUndoSteps(), 0);
    QVERIFY(!m_box->document()->isModified());
}

void tst_GrammarMarks::laterCheckReplacesTheMarks()
{
    const QString text = QStringLiteral("uno dos tres");
    m_box->setPlainText(text);
    // Each setFindings replaces the whole set of marks rather than adding to it; an empty list
    // clears them.
    m_marks->setFindings({ match(text, "uno", "A", "grammar"), match(text, "dos", "B", "style") }, text);
    QCOMPARE(underlined(*m_box, *m_marks), (QStringList { "uno@grammar", "dos@style" }));
    m_marks->setFindings({ match(text, "tres", "C", "grammar") }, text);
    QCOMPARE(underlined(*m_box, *m_marks), QStringList { "tres@grammar" });
    m_marks->setFindings({}, text);
    QCOMPARE(underlined(*m_box, *m_marks), QStringList());
}

void tst_GrammarMarks::drawnWhereverTheTextIs()
{
    // Far down a long text, after scrolling, and across a wrapped line.
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("Línea %1 sin nada que marcar aquí.").arg(i);
    lines[150] = QStringLiteral("Aquí están los casa de la línea.");
    lines[160] = QStringLiteral("Una frase larga ").repeated(6) + QStringLiteral("muy muy ")
        + QStringLiteral("larga ").repeated(20);
    const QString text = lines.join(u'\n');
    m_box->setPlainText(text);
    m_marks->setFindings({ match(text, "los casa", "AGREEMENT", "grammar"),
                             match(text, QStringLiteral("larga muy muy larga larga"), "REP", "style") },
        text);
    const QColor orange = GrammarMarks::colour(GrammarKind::Grammar);
    const QColor blue = GrammarMarks::colour(GrammarKind::Style);
    const int casa = int(text.indexOf(QStringLiteral("los casa")));
    QTextCursor cursor(m_box->document());
    cursor.setPosition(casa);
    m_box->setTextCursor(cursor);
    m_box->ensureCursorVisible();
    QVERIFY(inkUnder(*m_box, casa, casa + 8, orange) > 3);
    // casa - 6 to casa - 1 is "están", and casa + 9 to casa + 11 is "de": the words on either side
    // of the mark.
    QCOMPARE(inkUnder(*m_box, casa - 6, casa - 1, orange), 0);
    QCOMPARE(inkUnder(*m_box, casa + 9, casa + 11, orange), 0);

    // The box wraps the long line: both of its parts are marked.
    const GrammarMarks::Mark wrapped = m_marks->marks().last();
    // Scrolls to the span's end so that both of its visual rows are on screen.
    cursor.setPosition(wrapped.end);
    m_box->setTextCursor(cursor);
    m_box->ensureCursorVisible();
    QTextCursor first(m_box->document());
    first.setPosition(wrapped.start);
    QVERIFY(m_box->cursorRect(first).top() < m_box->cursorRect(cursor).top());
    // Each check covers four characters at one end, so each stays on one row, as inkUnder needs.
    QVERIFY(inkUnder(*m_box, wrapped.start, wrapped.start + 4, blue) > 3);
    QVERIFY(inkUnder(*m_box, wrapped.end - 4, wrapped.end, blue) > 3);
}

// clang-format off
void tst_GrammarMarks::editsMoveOrDropMarks_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("at"); // where the cursor goes (selection start)
    QTest::addColumn<int>("selectTo"); // SelectAndType: selection end
    QTest::addColumn<QStringList>("after");

    // "el casa y la perro" with marks on "el casa" (0-7) and "la perro" (10-18).
    QTest::newRow("typing before both") << Edit::Type << 0 << 0 << QStringList { "el casa@grammar", "la perro@grammar" };
    // Typing at 3 falls strictly inside "el casa" (0–7) and drops that mark. Typing at either edge
    // (7 or 10) keeps both marks and shifts the second one.
    QTest::newRow("typing inside the first") << Edit::Type << 3 << 0 << QStringList { "la perro@grammar" };
    QTest::newRow("typing right after the first") << Edit::Type << 7 << 0 << QStringList { "el casa@grammar", "la perro@grammar" };
    QTest::newRow("typing right before the second") << Edit::Type << 10 << 0 << QStringList { "el casa@grammar", "la perro@grammar" };
    // Backspace at 7 removes the first mark's last letter and drops it. Backspace at 10 removes
    // only the space before "la", so both marks stay.
    QTest::newRow("backspace at the first's end") << Edit::Backspace << 7 << 0 << QStringList { "la perro@grammar" };
    QTest::newRow("backspace right before the second") << Edit::Backspace << 10 << 0 << QStringList { "el casa@grammar", "la perro@grammar" };
    // Delete at 10 removes the "l" of "la perro". Delete at 8 removes the "y" between the marks,
    // which touches neither.
    QTest::newRow("delete at the second's start") << Edit::Delete << 10 << 0 << QStringList { "el casa@grammar" };
    QTest::newRow("delete between") << Edit::Delete << 8 << 0 << QStringList { "el casa@grammar", "la perro@grammar" };
    // Replacing 5–12 cuts into both marks and drops both. Replacing exactly " y " (7–10) touches
    // neither.
    QTest::newRow("replace across both") << Edit::SelectAndType << 5 << 12 << QStringList();
    QTest::newRow("replace between") << Edit::SelectAndType << 7 << 10 << QStringList { "el casa@grammar", "la perro@grammar" };
}
// clang-format on

void tst_GrammarMarks::editsMoveOrDropMarks()
{
    QFETCH(Edit, edit);
    QFETCH(int, at);
    QFETCH(int, selectTo);
    QFETCH(QStringList, after);
    const QString text = QStringLiteral("el casa y la perro");
    m_box->setPlainText(text);
    m_marks->setFindings(
        { match(text, "el casa", "DET_NOUN", "grammar"), match(text, "la perro", "DET_NOUN", "grammar") }, text);
    QTextCursor cursor(m_box->document());
    cursor.setPosition(at);
    // Only SelectAndType reads selectTo; the other rows put 0 there.
    if (edit == Edit::SelectAndType)
        cursor.setPosition(selectTo, QTextCursor::KeepAnchor);
    m_box->setTextCursor(cursor);
    switch (edit) {
    case Edit::Type:
    case Edit::SelectAndType:
        // With a selection set, typing "xy" replaces it, as a keyboard would.
        QTest::keyClicks(m_box.get(), QStringLiteral("xy"));
        break;
    case Edit::Backspace:
        QTest::keyClick(m_box.get(), Qt::Key_Backspace);
        break;
    case Edit::Delete:
        QTest::keyClick(m_box.get(), Qt::Key_Delete);
        break;
    }
    // Confirms the key events actually reached the box and changed the text.
    QVERIFY(m_box->toPlainText() != text);
    QCOMPARE(underlined(*m_box, *m_marks), after);
    // Drawn where they are now, and nothing where a dropped one was.
    const QColor orange = GrammarMarks::colour(GrammarKind::Grammar);
    const QString now = m_box->toPlainText();
    for (const GrammarMarks::Mark& m : m_marks->marks())
        QVERIFY(inkUnder(*m_box, m.start, m.end, orange) > 3);
    // For each word, whether a kept mark covers its current position decides whether orange ink is
    // expected under it.
    for (const QString& word : { QStringLiteral("casa"), QStringLiteral("perro") }) {
        const int at = int(now.indexOf(word));
        const bool kept = !m_marks->marksAt(at).isEmpty();
        QCOMPARE(inkUnder(*m_box, at, at + int(word.size()), orange) > 3, kept);
    }
}

void tst_GrammarMarks::replacementIsOneUndoStep()
{
    const QString text = QStringLiteral("Hoy el casa es grande, y la perro también.");
    m_box->setPlainText(text);
    // The style match overlaps the first on "casa". The third match comes after both and has its
    // own suggestion.
    m_marks->setFindings({ match(text, "el casa", "DET_NOUN", "grammar", { "la casa", "el caso" }),
                             match(text, "casa es grande", "OVERLAP", "style"),
                             match(text, "la perro", "DET_NOUN", "grammar", { "el perro" }) },
        text);
    // The undo count before the replacement is the baseline for the checks below.
    const int steps = m_box->document()->availableUndoSteps();
    m_marks->replace(m_marks->marks().first(), QStringLiteral("la casa"));
    QCOMPARE(m_box->toPlainText(), QStringLiteral("Hoy la casa es grande, y la perro también."));
    // The replacement must be recorded in the document's undo history.
    QVERIFY(m_box->document()->availableUndoSteps() > steps);
    // The overlapping mark went with it; the one after moved with the text.
    QCOMPARE(underlined(*m_box, *m_marks), QStringList { "la perro@grammar" });

    // Ctrl+Z takes back the replacement and only that, marks included.
    QTest::keyClick(m_box.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_box->toPlainText(), text);
    QCOMPARE(
        underlined(*m_box, *m_marks), (QStringList { "el casa@grammar", "casa es grande@style", "la perro@grammar" }));
    // Returning exactly to the baseline shows that the replacement was one undo step.
    QCOMPARE(m_box->document()->availableUndoSteps(), steps);
    // Done again, it is the same as the first time.
    QTest::keyClick(m_box.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_box->toPlainText(), QStringLiteral("Hoy la casa es grande, y la perro también."));
    QCOMPARE(underlined(*m_box, *m_marks), QStringList { "la perro@grammar" });

    // A replacement whose span changed since the menu was made does nothing.
    const GrammarMarks::Mark stale = m_marks->marks().first();
    QTextCursor cursor(m_box->document());
    cursor.setPosition(stale.start + 1);
    cursor.insertText(QStringLiteral("x"));
    m_marks->replace(stale, QStringLiteral("el perro"));
    QCOMPARE(m_box->toPlainText(), QStringLiteral("Hoy la casa es grande, y lxa perro también."));
}

void tst_GrammarMarks::ignoreRuleForTheSession()
{
    const QString text = QStringLiteral("el casa y la perro, el gato");
    m_box->setPlainText(text);
    // ", el" is the comma and article in "perro, el gato".
    const QList<GrammarMatch> matches { match(text, "el casa", "DET_NOUN", "grammar"),
        match(text, ", el", "COMMA", "typographical"), match(text, "la perro", "DET_NOUN", "grammar") };
    m_marks->setFindings(matches, text);
    // One call removes both DET_NOUN marks; the COMMA mark stays.
    m_marks->ignoreRule(QStringLiteral("DET_NOUN"));
    QCOMPARE(underlined(*m_box, *m_marks), QStringList { ", el@typography" });
    // A later check leaves the rule out too.
    m_marks->setFindings(matches, text);
    QCOMPARE(underlined(*m_box, *m_marks), QStringList { ", el@typography" });
    QCOMPARE(m_box->toPlainText(), text);
}

void tst_GrammarMarks::menuOnAMark()
{
    const QString text = QStringLiteral("Vamos a el & cine con mucho mucho gusto.");
    m_box->setPlainText(text);
    m_marks->setFindings(
        { match(text, "a el & cine", "A_EL", "grammar", { "al & cine", "a él & cine", "uno", "dos", "tres", "seis" }),
            match(text, "mucho mucho", "REP", "style") },
        text);
    // The first "el" lies inside "a el & cine", so the menu is built on that mark.
    const int inside = int(text.indexOf(QStringLiteral("el")));
    const std::unique_ptr<QMenu> menu(m_menu->createMenu(inside));
    // The box's standard menu is the expected tail of the grammar menu.
    const std::unique_ptr<QMenu> own(m_box->createStandardContextMenu());
    // The message, five replacements at most, the rule, then the box's own.
    const QStringList expected = QStringList {
        "Mensaje de A_EL", "al && cine", u"a él && cine"_qs, "uno", "dos", "tres", "Ignorar esta re&gla", "|"
    } + actionTexts(own.get());
    QCOMPARE(actionTexts(menu.get()), expected);
    // The message entry is shown but cannot be chosen.
    QVERIFY(!menu->actions().at(0)->isEnabled());

    // Found by its displayed text, escapes included. Triggering it writes a single "&" into the
    // text.
    actionNamed(menu.get(), QStringLiteral("al && cine"))->trigger();
    QCOMPARE(m_box->toPlainText(), QStringLiteral("Vamos al & cine con mucho mucho gusto."));

    // No replacements: said so; choosing "Ignorar esta regla" drops the mark.
    const std::unique_ptr<QMenu> second(m_menu->createMenu(int(m_box->toPlainText().indexOf(QStringLiteral("mucho")))));
    // Only the first four entries are compared; the rest is the box's own menu.
    QCOMPARE(actionTexts(second.get()).mid(0, 4),
        (QStringList { "Mensaje de REP", "(Sin sugerencias)", "Ignorar esta re&gla", "|" }));
    actionNamed(second.get(), QStringLiteral("Ignorar esta re&gla"))->trigger();
    // Empty because the A_EL mark went with its replacement and REP is now ignored.
    QCOMPARE(underlined(*m_box, *m_marks), QStringList());
}

void tst_GrammarMarks::menuOnOverlappingMarks()
{
    const QString text = QStringLiteral("Es  la  casa.");
    m_box->setPlainText(text);
    m_marks->setFindings(
        { match(text, "Es  la", "SPACE_A", "whitespace", { "Es la" }),
            match(text, "la  casa", "SPACE_B", "whitespace", { QStringLiteral("la casa"), QString() }) },
        text);
    // "la" at 4 lies inside both "Es  la" (0–6) and "la  casa" (4–12). Each mark gets its own
    // section of message, suggestions, ignore entry and separator, in text order.
    const std::unique_ptr<QMenu> menu(m_menu->createMenu(int(text.indexOf(QStringLiteral("la")))));
    // The empty suggestion is shown as a deletion that quotes the span it removes.
    QCOMPARE(actionTexts(menu.get()).mid(0, 9),
        (QStringList { "Mensaje de SPACE_A", "Es la", "Ignorar esta re&gla", "|", "Mensaje de SPACE_B", "la casa",
            u"(suprimir «la  casa»)"_qs, "Ignorar esta re&gla", "|" }));
}

void tst_GrammarMarks::menuElsewhereIsTheBaseMenu()
{
    const QString text = QStringLiteral("uno dos tres");
    m_box->setPlainText(text);
    m_marks->setFindings({ match(text, "dos", "R", "grammar", { "2" }) }, text);
    const std::unique_ptr<QMenu> own(m_box->createStandardContextMenu());
    // 0 and 12 are the text's ends; 3 and 8 are the spaces just outside "dos" (4–7). None of them
    // is on the mark, so each menu equals the box's own.
    for (const int position : { 0, 3, 8, 12 }) {
        const std::unique_ptr<QMenu> menu(m_menu->createMenu(position));
        QCOMPARE(actionTexts(menu.get()), actionTexts(own.get()));
    }
    // A base menu of another's (the spelling menu) gets the entries on top.
    GrammarContextMenu withBase(m_box.get(), m_marks, [this](int) {
        QMenu* menu = m_box->createStandardContextMenu();
        // value(0) yields nullptr on an empty menu, in which case insertAction appends.
        menu->insertAction(menu->actions().value(0), new QAction(QStringLiteral("ortografía"), menu));
        return menu;
    });
    const std::unique_ptr<QMenu> menu(withBase.createMenu(5));
    QCOMPARE(actionTexts(menu.get()).mid(0, 5),
        (QStringList { "Mensaje de R", "2", "Ignorar esta re&gla", "|", u"ortografía"_qs }));
}

// clang-format off
void tst_GrammarMarks::menuOpensByClickAndKey_data()
{
    QTest::addColumn<bool>("menuKey");
    QTest::newRow("right click") << false;
    QTest::newRow("menu key") << true;
}
// clang-format on

void tst_GrammarMarks::menuOpensByClickAndKey()
{
    QFETCH(bool, menuKey);
    const QString text = QStringLiteral("Vamos a el cine.\nY luego.");
    m_box->setPlainText(text);
    m_marks->setFindings({ match(text, "a el", "A_EL", "grammar", { "al" }) }, text);
    QTextCursor inMark(m_box->document());
    // One past the start of "el" puts the cursor strictly inside "a el" (6–10), not at one of its
    // edges.
    inMark.setPosition(int(text.indexOf(QStringLiteral("el"))) + 1);
    if (menuKey) {
        m_box->setTextCursor(inMark);
        // A keyboard menu request is placed at the text cursor; sendEvent delivers it
        // synchronously.
        const QPoint at = m_box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, m_box->mapToGlobal(at));
        QApplication::sendEvent(m_box.get(), &event);
    } else {
        // Through the window, as the platform delivers it, so that Qt turns
        // the press into a context menu event. A click past the end of the
        // marked line is not on the mark.
        const auto rightClick = [this](const QPoint& inViewport) {
            // The box is a top-level window, so box coordinates are window coordinates; the point
            // is mapped there from the viewport.
            QTest::mouseClick(
                m_box->windowHandle(), Qt::RightButton, {}, m_box->viewport()->mapTo(m_box.get(), inViewport));
        };
        QTextCursor lineEnd(m_box->document());
        lineEnd.setPosition(int(text.indexOf(u'\n')));
        rightClick(m_box->cursorRect(lineEnd).center() + QPoint(150, 0));
        QMenu* own = nullptr;
        // The popup opens through the event loop, so QTRY waits for it. The base menu must have no
        // ignore entry.
        QTRY_VERIFY((own = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QVERIFY(!actionTexts(own).contains(QStringLiteral("Ignorar esta re&gla")));
        // Closing it and waiting keeps the next check from finding this old popup.
        own->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        rightClick(m_box->cursorRect(inMark).center());
    }
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QCOMPARE(actionTexts(menu).value(0), QStringLiteral("Mensaje de A_EL"));
    // Clicks the second entry, which is the mark's only suggestion, "al".
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(m_box->toPlainText(), QStringLiteral("Vamos al cine.\nY luego."));
}

// QTEST_MAIN creates a full QApplication, which the shown widgets and popups need.
QTEST_MAIN(tst_GrammarMarks)
#include "tst_grammarmarks.moc"
