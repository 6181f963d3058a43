/*
 * Tests TKeysOnForm, which takes over keys for the window it is given. Alt+Left/Right moves focus,
 * Enter acts as Tab, Escape closes the window or clicks a bound button, and F1..F10 run a handler
 * or click a bound button. Form builds a window with one control of each kind Enter treats
 * differently, including disabled, hidden and focus-proxy widgets. focusName, focusOn and keyClick
 * send keys to the focused control and report focus by objectName. Other tests use the main window
 * TfSYS_HID and its KeysOnForm1 instance, check which of two conflicting bindings wins, and cover
 * destroyed buttons, components and windows.
 */
#include "CKeysOnForm.h"
#include "Dialogs.h"
#include "Exception.h"
#include "MessageRecorder.h"
#include "TDBGrid.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <memory>

// A memo under a class name of its own.
class DerivedMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};

namespace {

// The focused control by name, a focus proxy's inner widget by its owner's
// (the tab bar is "pcTools").
QString focusName(const QWidget* window)
{
    // Returns empty when nothing in this window has focus. Otherwise it climbs the parents and
    // swaps in any ancestor whose focus proxy is the current widget, so Form's inner line edit
    // reports as host.
    QWidget* f = QApplication::focusWidget();
    if (!f || f->window() != window)
        return QString();
    for (QWidget* a = f->parentWidget(); a && a != window; a = a->parentWidget()) {
        if (a->focusProxy() == f)
            f = a;
    }
    return f->objectName();
}

// Fails the test with the missing name when no child has it. It then waits until the reported
// focus matches, because setFocus may take effect only after events.
void focusOn(QWidget* window, const QString& name)
{
    auto* w = window->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    w->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(focusName(window), name);
}

// Keys go where the keyboard sends them: to the focused control.
void keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // No focused widget means no key can be sent, so the test fails here instead of sending
    // nowhere.
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

} // namespace

// A window with a control of every kind Enter treats apart, nested in a box so
// that a key the control ignores climbs through its parents.
struct Form {
    // Controls are added in focus order, so the tab chain runs edit1, disabled, hidden, memo,
    // rich, list, derived, edit2, grid, host and inner, button, last.
    Form()
    {
        window.setObjectName(QStringLiteral("form"));
        auto* outer = new QVBoxLayout(&window);
        auto* box = new QGroupBox(QStringLiteral("box"), &window);
        outer->addWidget(box);
        auto* layout = new QVBoxLayout(box);
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(QLatin1String(name));
            layout->addWidget(w);
            return w;
        };
        edit1 = static_cast<QLineEdit*>(add(new QLineEdit(box), "edit1"));
        // The disabled and hidden edits sit between edit1 and memo, so every focus move from edit1
        // must skip both.
        add(new QLineEdit(box), "disabled")->setEnabled(false);
        add(new QLineEdit(box), "hidden")->hide();
        memo = static_cast<QPlainTextEdit*>(add(new QPlainTextEdit(box), "memo"));
        add(new QTextEdit(box), "rich");
        auto* list = static_cast<QListWidget*>(add(new QListWidget(box), "list"));
        list->addItems({ QStringLiteral("uno"), QStringLiteral("dos") });
        derived = static_cast<DerivedMemo*>(add(new DerivedMemo(box), "derived"));
        add(new QLineEdit(box), "edit2");
        // The grid shows model, Form's 3 × 3 model, which gives gridEnter its wrapping cases.
        grid = static_cast<TDBGrid*>(add(new TDBGrid(box), "grid"));
        grid->setModel(&model);
        // Its inner widget has the focus and follows it in the focus chain,
        // as a web view's does.
        host = add(new QWidget(box), "host");
        auto* inner = new QLineEdit(host);
        inner->setObjectName(QStringLiteral("inner"));
        (new QVBoxLayout(host))->addWidget(inner);
        host->setFocusProxy(inner);
        // The button serves as the Escape and function-key target in several tests, and
        // destroyedButtonsAreDropped deletes it.
        button = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("Aceptar"), box), "button"));
        add(new QLineEdit(box), "last");

        // Created after every control, owned by the window.
        keys = new TKeysOnForm(&window);
        window.resize(300, 700);
    }

    QWidget window;
    // 3 rows by 3 columns, matching the column and record numbers in gridEnter_data.
    QStandardItemModel model { 3, 3 };
    QLineEdit* edit1 = nullptr;
    QPlainTextEdit* memo = nullptr;
    DerivedMemo* derived = nullptr;
    TDBGrid* grid = nullptr;
    QWidget* host = nullptr;
    QPushButton* button = nullptr;
    TKeysOnForm* keys = nullptr;
};

class tst_KeysOnForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ownerMustBeAWindow_data();
    void ownerMustBeAWindow();
    void newComponentHasNothingBound();

    void mainWindowAltArrows_data();
    void mainWindowAltArrows();
    void otherArrowsReachTheControl();
    void webViewIsOneStop();
    void keysThroughTheWindowSystem_data();
    void keysThroughTheWindowSystem();

    void enterAsTab_data();
    void enterAsTab();
    void gridEnter_data();
    void gridEnter();
    void enterIntoGridAdvancesItsColumn();

    void escape_data();
    void escape();
    void parentFormTakesClosingAndFocus();
    void functionKeys_data();
    void functionKeys();
    void handlerMayTurnF1IntoF2();
    void handlerErrorsReachTheErrorBox_data();
    void handlerErrorsReachTheErrorBox();

    void escapeRules_data();
    void escapeRules();
    void functionKeyRules_data();
    void functionKeyRules();
    void destroyedButtonsAreDropped();

    void laterComponentTakesOver();
    void destroyedComponentNoLongerActs();
    void handlerMayDestroyTheWindow();

private:
    std::unique_ptr<Form> m_form;
    MessageRecorder m_messages;
};

// A new Form per test, shown and active, because key events need an active window.
void tst_KeysOnForm::init()
{
    m_messages.clear();
    m_form = std::make_unique<Form>();
    m_form->window.show();
    QVERIFY(QTest::qWaitForWindowActive(&m_form->window));
}

// Deleting the Form also deletes its window and everything the window owns, the component
// included.
void tst_KeysOnForm::cleanup() { m_form.reset(); }

// Counts the children an object gains, even if it loses them again.
class ChildCounter : public QObject {
public:
    using QObject::QObject;
    // Counts every ChildAdded event the owner receives. eventFilter returns false so the events go
    // on as usual.
    int added = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            ++added;
        return false;
    }
};

// clang-format off
void tst_KeysOnForm::ownerMustBeAWindow_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("accepted");
    // Only a top-level widget is accepted, a parented dialog included. No owner, a plain QObject,
    // or a child widget is rejected.
    QTest::newRow("no owner") << "none" << false;
    QTest::newRow("plain object") << "object" << false;
    QTest::newRow("control inside a window") << "child" << false;
    QTest::newRow("window") << "window" << true;
    QTest::newRow("dialog with a parent") << "dialog" << true;
}
// clang-format on

void tst_KeysOnForm::ownerMustBeAWindow()
{
    QFETCH(QString, owner);
    QFETCH(bool, accepted);
    QObject plain;
    QWidget window;
    auto* child = new QWidget(&window);
    auto* dialog = new QDialog(&window);
    // Picks the owner named by the row. The static_cast gives the conditional chain one common
    // pointer type.
    QObject* o = owner == "none" ? nullptr
        : owner == "object"      ? &plain
        : owner == "child"       ? child
        : owner == "window"      ? static_cast<QObject*>(&window)
                                 : dialog;
    // Installed on the owner before construction, so any child the component attaches before
    // throwing is counted.
    ChildCounter counter;
    if (o)
        o->installEventFilter(&counter);

    TKeysOnForm* keys = nullptr;
    QString message;
    try {
        keys = new TKeysOnForm(o);
    } catch (const Exception& e) {
        message = e.message();
    }
    if (accepted) {
        QVERIFY(keys);
        QCOMPARE(keys->parent(), o);
        // An accepted component is the owner's child and takes the owner as its ParentForm.
        QVERIFY(keys->ParentForm() == o);
    } else {
        QVERIFY(!keys);
        QCOMPARE(message, QStringLiteral("El Owner debe ser un Form"));
        // A rejected owner must get the error text and no child at all, not even a half-built one.
        QCOMPARE(counter.added, 0);
    }
}

void tst_KeysOnForm::newComponentHasNothingBound()
{
    TKeysOnForm* keys = m_form->keys;
    QVERIFY(keys->ParentForm() == &m_form->window);
    QVERIFY(!keys->CloseOnEscape());
    QVERIFY(!keys->EscapeButton());
    QVERIFY(!keys->EnterAsTab());
    QVERIFY(!keys->EnterAsTabInDBGrid());
    QVERIFY(!keys->PriorControlOnALTLeft());
    QVERIFY(!keys->NextControlOnALTRight());
    for (int n = 1; n <= 10; ++n) {
        QVERIFY(!keys->FunctionKeyButton(n));
        QVERIFY(!keys->OnFunctionKey(n));
    }
    // Only F1..F10 exist.
    auto handler = [](QObject*, quint16&, Qt::KeyboardModifiers) {};
    // Indexes 0, 11 and -1 are outside F1..F10. Both setters ignore them, and both getters return
    // nothing.
    for (int n : { 0, 11, -1 }) {
        keys->setOnFunctionKey(n, handler);
        keys->setFunctionKeyButton(n, m_form->button);
        QVERIFY(!keys->OnFunctionKey(n));
        QVERIFY(!keys->FunctionKeyButton(n));
    }

    // The main window's instance moves the focus with Alt+arrows and nothing else.
    TfSYS_HID main;
    TKeysOnForm* keys1 = main.KeysOnForm1;
    QVERIFY(keys1);
    QCOMPARE(keys1->objectName(), QStringLiteral("KeysOnForm1"));
    QVERIFY(keys1->ParentForm() == &main);
    QVERIFY(keys1->PriorControlOnALTLeft());
    QVERIFY(keys1->NextControlOnALTRight());
    QVERIFY(!keys1->CloseOnEscape());
    QVERIFY(!keys1->EscapeButton());
    QVERIFY(!keys1->EnterAsTab());
    QVERIFY(!keys1->EnterAsTabInDBGrid());
    for (int n = 1; n <= 10; ++n) {
        QVERIFY(!keys1->FunctionKeyButton(n));
        QVERIFY(!keys1->OnFunctionKey(n));
    }
}

// clang-format off
void tst_KeysOnForm::mainWindowAltArrows_data()
{
    // page is the pcTools index. start and expected are objectNames as focusName reports them. The
    // rows with extra modifiers or bare arrows expect focus to stay where it is.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("start");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("mouseHeld");
    QTest::addColumn<QString>("expected");
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("next") << 1 << "mmoOrigen" << Qt::Key_Right << alt << false << "icbIdiomaD";
    QTest::newRow("previous") << 1 << "icbIdiomaD" << Qt::Key_Left << alt << false << "mmoOrigen";
    QTest::newRow("from a language list") << 1 << "icbIdiomaO" << Qt::Key_Right << alt << false << "ckbAlEscribir";
    QTest::newRow("from a check box") << 1 << "ckbAlEscribir" << Qt::Key_Right << alt << false << "mmoOrigen";
    QTest::newRow("tab bar to the page") << 1 << "pcTools" << Qt::Key_Right << alt << false << "icbIdiomaO";
    QTest::newRow("last wraps to the tab bar") << 1 << "mmoDestino" << Qt::Key_Right << alt << false << "pcTools";
    QTest::newRow("tab bar wraps to the last") << 1 << "pcTools" << Qt::Key_Left << alt << false << "mmoDestino";
    // A held mouse button does not stop Alt+Right from moving focus.
    QTest::newRow("mouse button held") << 1 << "mmoOrigen" << Qt::Key_Right << alt << true << "icbIdiomaD";
    // On page 2 the hidden box between the two controls is skipped both ways.
    QTest::newRow("past the hidden file box") << 2 << "btStilusRAE" << Qt::Key_Right << alt << false << "mStilus";
    QTest::newRow("back past it") << 2 << "mStilus" << Qt::Key_Left << alt << false << "btStilusRAE";
    QTest::newRow("dictionary's answer") << 3 << "btRae" << Qt::Key_Right << alt << false << "tbDiccionario";
    QTest::newRow("dictionary wraps") << 3 << "tbDiccionario" << Qt::Key_Right << alt << false << "pcTools";
    QTest::newRow("across group boxes") << 4 << "eIM" << Qt::Key_Right << alt << false << "eURLStilus";
    QTest::newRow("settings back to the tab bar") << 4 << "eURLGTranslate" << Qt::Key_Left << alt << false << "pcTools";
    // Alt together with Shift or Ctrl is not the binding, so focus stays put.
    QTest::newRow("Alt+Shift+Left") << 1 << "icbIdiomaD" << Qt::Key_Left << (alt | Qt::ShiftModifier) << false
                                    << "icbIdiomaD";
    QTest::newRow("Ctrl+Alt+Right") << 1 << "mmoOrigen" << Qt::Key_Right << (alt | Qt::ControlModifier) << false
                                    << "mmoOrigen";
    QTest::newRow("bare Left") << 1 << "mmoOrigen" << Qt::Key_Left << none << false << "mmoOrigen";
    QTest::newRow("bare Right") << 1 << "mmoOrigen" << Qt::Key_Right << none << false << "mmoOrigen";
}
// clang-format on

void tst_KeysOnForm::mainWindowAltArrows()
{
    QFETCH(int, page);
    QFETCH(QString, start);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, mouseHeld);
    QFETCH(QString, expected);
    // The Form is dropped, because its window would compete with the main window for activation.
    m_form.reset();
    TfSYS_HID window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.pcTools->setCurrentIndex(page);
    focusOn(&window, start);

    QWidget* focused = QApplication::focusWidget();
    // Pressed on the focused control, and released only after the focus check.
    if (mouseHeld)
        QTest::mousePress(focused, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    keyClick(key, modifiers);
    QCOMPARE(focusName(&window), expected);
    if (mouseHeld)
        QTest::mouseRelease(focused, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The Alt+arrow press does nothing of its own: the tab bar keeps its page,
    // the language lists their entries.
    QCOMPARE(window.pcTools->currentIndex(), page);
    // The language lists must still be on entries 0 and 1, so the arrow never reached them as a
    // plain key.
    QCOMPARE(window.tsGTranslator->icbIdiomaO->currentIndex(), 0);
    QCOMPARE(window.tsGTranslator->icbIdiomaD->currentIndex(), 1);
}

void tst_KeysOnForm::otherArrowsReachTheControl()
{
    // Both Alt bindings are on, so only the exact Alt+arrow should move focus.
    m_form->keys->setPriorControlOnALTLeft(true);
    m_form->keys->setNextControlOnALTRight(true);
    m_form->edit1->setText(QStringLiteral("abc"));
    focusOn(&m_form->window, QStringLiteral("edit1"));
    // setText leaves the cursor at the end, position 3. A bare Left must move it to 2, which shows
    // the key reached the control.
    QCOMPARE(m_form->edit1->cursorPosition(), 3);
    keyClick(Qt::Key_Left);
    QCOMPARE(m_form->edit1->cursorPosition(), 2);
    // Alt with Shift or Ctrl is not bound, so focus must stay in edit1.
    keyClick(Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    keyClick(Qt::Key_Right, Qt::AltModifier | Qt::ControlModifier);
    QCOMPARE(focusName(&m_form->window), QStringLiteral("edit1"));
    // Past the disabled and the hidden box.
    keyClick(Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(focusName(&m_form->window), QStringLiteral("memo"));
}

// The view's inner widget has the focus; the view is one tab stop.
void tst_KeysOnForm::webViewIsOneStop()
{
    m_form.reset();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* view = new QWebEngineView(&window);
    auto* after = new QLineEdit(&window);
    for (QWidget* w : { static_cast<QWidget*>(before), static_cast<QWidget*>(view), static_cast<QWidget*>(after) })
        layout->addWidget(w);
    auto* keys = new TKeysOnForm(&window);
    keys->setPriorControlOnALTLeft(true);
    keys->setNextControlOnALTRight(true);
    keys->setEnterAsTab(true);
    window.resize(400, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->setHtml(QStringLiteral("<p>hola</p>"));
    // Waits up to 20 s for the page to load before any key is sent.
    QVERIFY(loaded.wait(20000));

    // The view's inner widget joins the focus chain at its end, whatever the
    // view's place; each way round visits all three once.
    auto where = [&] {
        QWidget* f = QApplication::focusWidget();
        return f == before          ? QStringLiteral("before")
            : f == after            ? QStringLiteral("after")
            : view->isAncestorOf(f) ? QStringLiteral("view")
                                    : QString();
    };
    const QSet<QString> all { "before", "view", "after" };
    // Alt+Right and Enter move forward, Alt+Left and Shift+Enter move back. From before, three
    // presses must visit all three stops and end on before again.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> ways[] = { { Qt::Key_Right, Qt::AltModifier },
        { Qt::Key_Left, Qt::AltModifier }, { Qt::Key_Return, Qt::NoModifier }, { Qt::Key_Return, Qt::ShiftModifier } };
    for (const auto& [key, modifiers] : ways) {
        before->setFocus();
        QTRY_COMPARE(where(), QStringLiteral("before"));
        QSet<QString> seen;
        for (int i = 0; i < 3; ++i) {
            keyClick(key, modifiers);
            seen << where();
        }
        QCOMPARE(seen, all);
        QCOMPARE(where(), QStringLiteral("before"));
    }
}

// clang-format off
void tst_KeysOnForm::keysThroughTheWindowSystem_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("f3Runs");
    // From edit2, Alt+Right goes to grid, while Alt+Left and Shift+Enter go back to derived. F3
    // runs its handler once and leaves focus in edit2.
    QTest::newRow("Alt+Right") << Qt::Key_Right << Qt::KeyboardModifiers(Qt::AltModifier) << "grid" << 0;
    QTest::newRow("Alt+Left") << Qt::Key_Left << Qt::KeyboardModifiers(Qt::AltModifier) << "derived" << 0;
    QTest::newRow("Shift+Enter") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier) << "derived" << 0;
    QTest::newRow("F3") << Qt::Key_F3 << Qt::KeyboardModifiers() << "edit2" << 1;
}
// clang-format on

// As the keyboard sends them: to the window, which hands them to its focused
// control.
void tst_KeysOnForm::keysThroughTheWindowSystem()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, expected);
    QFETCH(int, f3Runs);
    TKeysOnForm* keys = m_form->keys;
    keys->setPriorControlOnALTLeft(true);
    keys->setNextControlOnALTRight(true);
    keys->setEnterAsTab(true);
    int runs = 0;
    keys->setOnFunctionKey(3, [&](QObject*, quint16&, Qt::KeyboardModifiers) { ++runs; });
    focusOn(&m_form->window, QStringLiteral("edit2"));
    // Sent to the window's QWindow instead of a widget, so the key takes the window system's path
    // to the focused control.
    QTest::keyClick(m_form->window.windowHandle(), key, modifiers);
    QCOMPARE(focusName(&m_form->window), expected);
    QCOMPARE(runs, f3Runs);
}

// clang-format off
void tst_KeysOnForm::enterAsTab_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("start");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("expected");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // Enter skips the disabled and hidden edits just as Alt+Right does.
    QTest::newRow("next, past disabled and hidden") << true << "edit1" << Qt::Key_Return << none << "memo";
    QTest::newRow("keypad Enter") << true << "edit1" << Qt::Key_Enter << none << "memo";
    QTest::newRow("Shift+Enter goes back") << true << "edit2" << Qt::Key_Return << shift << "derived";
    QTest::newRow("last wraps to the first") << true << "last" << Qt::Key_Return << none << "edit1";
    QTest::newRow("first wraps back to the last") << true << "edit1" << Qt::Key_Return << shift << "last";
    // The plain memo, rich edit, list and grid keep Enter for themselves, so focus stays.
    QTest::newRow("memo keeps Enter") << true << "memo" << Qt::Key_Return << none << "memo";
    QTest::newRow("rich edit keeps Enter") << true << "rich" << Qt::Key_Return << none << "rich";
    QTest::newRow("list keeps Enter") << true << "list" << Qt::Key_Return << none << "list";
    QTest::newRow("grid keeps Enter") << true << "grid" << Qt::Key_Return << none << "grid";
    // DerivedMemo is a QPlainTextEdit subclass, yet Enter moves on from it. Only the exact class
    // keeps Enter.
    QTest::newRow("derived memo moves on") << true << "derived" << Qt::Key_Return << none << "edit2";
    // host stands for its inner widget. Enter from it goes forward to button, and Shift+Enter goes
    // back to grid.
    QTest::newRow("out of a focus proxy") << true << "host" << Qt::Key_Return << none << "button";
    QTest::newRow("back out of a focus proxy") << true << "host" << Qt::Key_Return << shift << "grid";
    QTest::newRow("into a focus proxy") << true << "button" << Qt::Key_Return << shift << "host";
    // Ctrl+Enter does not count as Enter here, so focus stays.
    QTest::newRow("Ctrl+Enter") << true << "edit1" << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << "edit1";
    QTest::newRow("switched off") << false << "edit1" << Qt::Key_Return << none << "edit1";
}
// clang-format on

void tst_KeysOnForm::enterAsTab()
{
    QFETCH(bool, on);
    QFETCH(QString, start);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, expected);
    m_form->keys->setEnterAsTab(on);
    focusOn(&m_form->window, start);
    QWidget* startWidget = m_form->window.findChild<QWidget*>(start);
    keyClick(key, modifiers);
    QCOMPARE(focusName(&m_form->window), expected);
    // The Enter still reaches the control it was typed in, once.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(startWidget))
        QCOMPARE(memo->toPlainText(), QStringLiteral("\n"));
}

// clang-format off
void tst_KeysOnForm::gridEnter_data()
{
    // start and expected are QPoint(column, record). A value of -1,-1 means there is no current
    // cell.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("inGrid");
    QTest::addColumn<bool>("enterAsTab");
    QTest::addColumn<QPoint>("start"); // column, record
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QPoint>("expected");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    QTest::newRow("next column") << "grid" << true << true << false << QPoint(1, 0) << none << QPoint(2, 0);
    // Enter in the last column (2) of record 0 wraps to column 0 of record 1.
    QTest::newRow("last column: next record, column 0")
        << "grid" << true << true << false << QPoint(2, 0) << none << QPoint(0, 1);
    QTest::newRow("previous column") << "grid" << true << true << false << QPoint(2, 1) << shift << QPoint(1, 1);
    // Shift+Enter in column 0 of record 1 goes back to column 2 of record 0.
    QTest::newRow("column 0: prior record, last column")
        << "grid" << true << true << false << QPoint(0, 1) << shift << QPoint(2, 0);
    // On the last record (2), Enter in the last column wraps only the column, to 0.
    QTest::newRow("last record: only the column moves")
        << "grid" << true << true << false << QPoint(2, 2) << none << QPoint(0, 2);
    QTest::newRow("first record: only the column moves")
        << "grid" << true << true << false << QPoint(0, 0) << shift << QPoint(2, 0);
    // Enter as Tab for the whole form does not override the grid's own handling: focus stays and
    // the column advances.
    QTest::newRow("with Enter as Tab too") << "grid" << true << true << true << QPoint(1, 1) << none << QPoint(2, 1);
    // A grid named dbgInformes is left alone: its cell does not move.
    QTest::newRow("dbgInformes") << "dbgInformes" << true << true << false << QPoint(1, 0) << none << QPoint(1, 0);
    // With an empty model there is no cell, and Enter changes nothing.
    QTest::newRow("closed data set") << "grid" << false << true << false << QPoint(-1, -1) << none << QPoint(-1, -1);
    QTest::newRow("switched off") << "grid" << true << false << false << QPoint(1, 0) << none << QPoint(1, 0);
}
// clang-format on

void tst_KeysOnForm::gridEnter()
{
    QFETCH(QString, name);
    QFETCH(bool, open);
    QFETCH(bool, inGrid);
    QFETCH(bool, enterAsTab);
    QFETCH(QPoint, start);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QPoint, expected);
    TDBGrid* grid = m_form->grid;
    // Renamed for the dbgInformes row, so the component sees that name.
    grid->setObjectName(name);
    // Lives only in this scope, which is why the grid goes back to Form's model at the end.
    QStandardItemModel empty(0, 3);
    if (!open)
        grid->setModel(&empty);
    m_form->keys->setEnterAsTabInDBGrid(inGrid);
    m_form->keys->setEnterAsTab(enterAsTab);
    focusOn(&m_form->window, name);
    // In the row with the empty model, start is -1, so no cell is set.
    if (start.x() >= 0)
        grid->setCurrentIndex(grid->model()->index(start.y(), start.x()));

    keyClick(Qt::Key_Return, modifiers);
    QCOMPARE(focusName(&m_form->window), name);
    const QModelIndex current = grid->currentIndex();
    QCOMPARE(QPoint(current.column(), current.row()), expected);
    // Put back before empty goes out of scope.
    grid->setModel(&m_form->model);
}

void tst_KeysOnForm::enterIntoGridAdvancesItsColumn()
{
    m_form->keys->setEnterAsTab(true);
    m_form->keys->setEnterAsTabInDBGrid(true);
    m_form->grid->setCurrentIndex(m_form->model.index(1, 0));
    focusOn(&m_form->window, QStringLiteral("edit2"));
    keyClick(Qt::Key_Return);
    QCOMPARE(focusName(&m_form->window), QStringLiteral("grid"));
    QCOMPARE(m_form->grid->currentIndex(), m_form->model.index(1, 1));
}

// clang-format off
void tst_KeysOnForm::escape_data()
{
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("button");
    // buttonUsable false both disables and hides the button, yet Escape still clicks it.
    QTest::addColumn<bool>("buttonUsable");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("clicks");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // With close on, Escape closes whatever the modifiers are.
    QTest::newRow("closes the window") << true << false << true << none << true << 0;
    QTest::newRow("modifiers do not matter")
        << true << false << true << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << 0;
    QTest::newRow("runs the button's handler") << false << true << true << none << false << 1;
    QTest::newRow("disabled hidden button too") << false << true << false << none << false << 1;
    QTest::newRow("with Ctrl too") << false << true << true << Qt::KeyboardModifiers(Qt::ControlModifier) << false << 1;
    // With nothing bound, Escape neither closes nor clicks.
    QTest::newRow("nothing bound") << false << false << true << none << false << 0;
}
// clang-format on

void tst_KeysOnForm::escape()
{
    QFETCH(bool, close);
    QFETCH(bool, button);
    QFETCH(bool, buttonUsable);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closed);
    QFETCH(int, clicks);
    QPushButton* b = m_form->button;
    QList<QObject*> senders;
    // Records the sender that clickSender reports during each click, to check after the key.
    connect(b, &QPushButton::clicked, this, [&] { senders << TKeysOnForm::clickSender(b); });
    b->setEnabled(buttonUsable);
    b->setVisible(buttonUsable);
    m_form->keys->setCloseOnEscape(close);
    if (button)
        m_form->keys->setEscapeButton(b);
    focusOn(&m_form->window, QStringLiteral("edit1"));

    keyClick(Qt::Key_Escape, modifiers);
    QCOMPARE(!m_form->window.isVisible(), closed);
    QCOMPARE(senders.size(), clicks);
    // Every click from Escape reports the component as its sender.
    for (QObject* sender : senders)
        QVERIFY(sender == m_form->keys);
    // An ordinary click names the button again.
    QVERIFY(TKeysOnForm::clickSender(b) == b);
}

void tst_KeysOnForm::parentFormTakesClosingAndFocus()
{
    // A second window, with focus on its second edit, to become the ParentForm.
    QWidget other;
    auto* a = new QLineEdit(&other);
    auto* b = new QLineEdit(&other);
    (new QVBoxLayout(&other))->addWidget(a);
    other.layout()->addWidget(b);
    other.show();
    b->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // Form's window is made active again, so the keys are typed there.
    m_form->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_form->window));

    TKeysOnForm* keys = m_form->keys;
    // Keys typed in Form's window now act on other: focus moves inside other, and Escape closes
    // other while Form's window stays open.
    keys->setParentForm(&other);
    keys->setNextControlOnALTRight(true);
    keys->setCloseOnEscape(true);
    focusOn(&m_form->window, QStringLiteral("edit1"));

    // Keys of the first window act on the other one.
    keyClick(Qt::Key_Right, Qt::AltModifier);
    QVERIFY(other.focusWidget() == a);
    QCOMPARE(focusName(&m_form->window), QStringLiteral("edit1"));
    keyClick(Qt::Key_Escape);
    QVERIFY(!other.isVisible());
    QVERIFY(m_form->window.isVisible());
}

// clang-format off
void tst_KeysOnForm::functionKeys_data()
{
    // runs is how often the binding must fire for the key, counted by senders.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("binding");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("runs");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("F3 handler") << 3 << "handler" << Qt::Key_F3 << none << 1;
    QTest::newRow("Shift+F3") << 3 << "handler" << Qt::Key_F3 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
    QTest::newRow("Ctrl+F3") << 3 << "handler" << Qt::Key_F3 << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("Alt+F3") << 3 << "handler" << Qt::Key_F3 << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
    QTest::newRow("F4 leaves F3 alone") << 3 << "handler" << Qt::Key_F4 << none << 0;
    QTest::newRow("F3 button") << 3 << "button" << Qt::Key_F3 << none << 1;
    QTest::newRow("Shift+F3 button") << 3 << "button" << Qt::Key_F3 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
    // A disabled, hidden button bound to F3 is still clicked.
    QTest::newRow("disabled hidden button") << 3 << "unusable button" << Qt::Key_F3 << none << 1;
    QTest::newRow("F10 tool button") << 10 << "tool button" << Qt::Key_F10 << none << 1;
    // A check box bound to F3 is not clicked, and it stays unchecked.
    QTest::newRow("check box is no button") << 3 << "check box" << Qt::Key_F3 << none << 0;
    // Only F1..F10 can be bound, so these setters ignore indexes 11 and 12 and the key does
    // nothing.
    QTest::newRow("F11 never bound") << 11 << "handler" << Qt::Key_F11 << none << 0;
    QTest::newRow("F12 never bound") << 12 << "button" << Qt::Key_F12 << none << 0;
}
// clang-format on

void tst_KeysOnForm::functionKeys()
{
    QFETCH(int, index);
    QFETCH(QString, binding);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, runs);
    TKeysOnForm* keys = m_form->keys;
    QWidget* box = m_form->edit1->parentWidget();
    QList<QObject*> senders;
    QList<quint16> codes;
    QAbstractButton* button = nullptr;
    if (binding == "handler") {
        keys->setOnFunctionKey(index, [&](QObject* sender, quint16& code, Qt::KeyboardModifiers) {
            senders << sender;
            codes << code;
        });
    } else {
        // The button is created in Form's box, so Form's window owns it.
        if (binding == "tool button")
            button = new QToolButton(box);
        else if (binding == "check box")
            button = new QCheckBox(box);
        else
            button = new QPushButton(box);
        button->setEnabled(binding != "unusable button");
        button->setVisible(binding != "unusable button");
        connect(button, &QAbstractButton::clicked, this, [&] { senders << TKeysOnForm::clickSender(button); });
        keys->setFunctionKeyButton(index, button);
    }
    focusOn(&m_form->window, QStringLiteral("edit1"));

    // Only the key's release counts.
    QTest::keyPress(QApplication::focusWidget(), key, modifiers);
    QCOMPARE(senders.size(), 0);
    QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
    QCOMPARE(senders.size(), runs);
    if (runs && binding == "handler") {
        // A handler gets the window as sender and a key code of 111 + n, for example 114 for F3. A
        // bound button's click reports the component as sender.
        QVERIFY(senders.first() == &m_form->window);
        QCOMPARE(codes.first(), quint16(111 + index));
    } else if (runs) {
        QVERIFY(senders.first() == keys);
    }
    if (auto* check = qobject_cast<QCheckBox*>(button))
        QVERIFY(!check->isChecked());
}

void tst_KeysOnForm::handlerMayTurnF1IntoF2()
{
    TKeysOnForm* keys = m_form->keys;
    QStringList log;
    // F1's handler changes the code to 113, which is 111 + 2, so F2's binding runs next with that
    // code. F2's handler then sets 112, and the log shows F1 does not run again.
    keys->setOnFunctionKey(1, [&](QObject*, quint16& key, Qt::KeyboardModifiers) {
        log << QStringLiteral("F1");
        key = 113;
    });
    keys->setOnFunctionKey(2, [&](QObject*, quint16& key, Qt::KeyboardModifiers) {
        log << QStringLiteral("F2 %1").arg(key);
        key = 112; // F1 has had its turn
    });
    focusOn(&m_form->window, QStringLiteral("edit1"));
    keyClick(Qt::Key_F1);
    QCOMPARE(log, QStringList({ "F1", "F2 113" }));

    // A button bound to F2 runs the same way.
    log.clear();
    // Binding a button to F2 replaces F2's handler, as functionKeyRules checks, so after F1 the
    // button is clicked instead.
    keys->setFunctionKeyButton(2, m_form->button);
    connect(m_form->button, &QPushButton::clicked, this, [&] { log << QStringLiteral("button"); });
    keyClick(Qt::Key_F1);
    QCOMPARE(log, QStringList({ "F1", "button" }));
}

// clang-format off
void tst_KeysOnForm::handlerErrorsReachTheErrorBox_data()
{
    QTest::addColumn<bool>("dataAccess");
    QTest::newRow("general error") << false;
    QTest::newRow("data-access error") << true;
}
// clang-format on

void tst_KeysOnForm::handlerErrorsReachTheErrorBox()
{
    QFETCH(bool, dataAccess);
    TKeysOnForm* keys = m_form->keys;
    // Either kind of exception from a handler ends in one message, the text with an "error:"
    // prefix and a final period. F4 still works afterwards.
    keys->setOnFunctionKey(3, [&](QObject*, quint16&, Qt::KeyboardModifiers) {
        if (dataAccess)
            throw EDatabaseError(QStringLiteral("Tabla cerrada"));
        throw Exception(QStringLiteral("Tabla cerrada"));
    });
    int f4 = 0;
    keys->setOnFunctionKey(4, [&](QObject*, quint16&, Qt::KeyboardModifiers) { ++f4; });
    focusOn(&m_form->window, QStringLiteral("edit1"));
    keyClick(Qt::Key_F3);
    QCOMPARE(m_messages.texts(), QStringList { QStringLiteral("error: Tabla cerrada.") });
    keyClick(Qt::Key_F4);
    QCOMPARE(f4, 1);
}

// clang-format off
void tst_KeysOnForm::escapeRules_data()
{
    // Escape closing and the Escape button exclude each other: setting one clears the other.
    // Switching one off leaves the other alone.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("closeOnEscape");
    QTest::addColumn<bool>("escapeButton");
    QTest::newRow("button after close") << QStringList { "close", "button" } << false << true;
    QTest::newRow("close after button") << QStringList { "button", "close" } << true << false;
    QTest::newRow("close off keeps the button") << QStringList { "button", "no close" } << false << true;
    QTest::newRow("no button keeps close") << QStringList { "close", "no button" } << true << false;
}
// clang-format on

void tst_KeysOnForm::escapeRules()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, closeOnEscape);
    QFETCH(bool, escapeButton);
    TKeysOnForm* keys = m_form->keys;
    for (const QString& step : steps) {
        if (step == "close")
            keys->setCloseOnEscape(true);
        else if (step == "no close")
            keys->setCloseOnEscape(false);
        else if (step == "button")
            keys->setEscapeButton(m_form->button);
        else
            keys->setEscapeButton(nullptr);
    }
    QCOMPARE(keys->CloseOnEscape(), closeOnEscape);
    QCOMPARE(keys->EscapeButton() == m_form->button, escapeButton);
}

// clang-format off
void tst_KeysOnForm::functionKeyRules_data()
{
    // For one key, a handler and a button exclude each other in the same way. A button bound to F4
    // leaves F3's handler in place.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("handler");
    QTest::addColumn<bool>("button");
    QTest::newRow("button after handler") << QStringList { "handler", "button" } << false << true;
    QTest::newRow("handler after button") << QStringList { "button", "handler" } << true << false;
    QTest::newRow("unset handler keeps the button") << QStringList { "button", "no handler" } << false << true;
    QTest::newRow("no button keeps the handler") << QStringList { "handler", "no button" } << true << false;
    QTest::newRow("other key's button") << QStringList { "handler", "F4 button" } << true << false;
}
// clang-format on

void tst_KeysOnForm::functionKeyRules()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, handler);
    QFETCH(bool, button);
    TKeysOnForm* keys = m_form->keys;
    auto f3 = [](QObject*, quint16&, Qt::KeyboardModifiers) {};
    for (const QString& step : steps) {
        if (step == "handler")
            keys->setOnFunctionKey(3, f3);
        else if (step == "no handler")
            keys->setOnFunctionKey(3, {});
        else if (step == "button")
            keys->setFunctionKeyButton(3, m_form->button);
        else if (step == "no button")
            keys->setFunctionKeyButton(3, nullptr);
        else
            keys->setFunctionKeyButton(4, m_form->button);
    }
    QCOMPARE(bool(keys->OnFunctionKey(3)), handler);
    QCOMPARE(keys->FunctionKeyButton(3) == m_form->button, button);
}

// Deleting the bound button clears both bindings. Escape and F5 then do nothing, and the window
// stays open.
void tst_KeysOnForm::destroyedButtonsAreDropped()
{
    TKeysOnForm* keys = m_form->keys;
    keys->setEscapeButton(m_form->button);
    keys->setFunctionKeyButton(5, m_form->button);
    delete m_form->button;
    QVERIFY(!keys->EscapeButton());
    QVERIFY(!keys->FunctionKeyButton(5));
    focusOn(&m_form->window, QStringLiteral("edit1"));
    keyClick(Qt::Key_Escape);
    keyClick(Qt::Key_F5);
    QVERIFY(m_form->window.isVisible());
}

// Two components on one window: only the one created later gets the keys.
void tst_KeysOnForm::laterComponentTakesOver()
{
    QStringList log;
    m_form->keys->setOnFunctionKey(3, [&](QObject*, quint16&, Qt::KeyboardModifiers) { log << "first"; });
    auto* second = new TKeysOnForm(&m_form->window);
    second->setOnFunctionKey(3, [&](QObject*, quint16&, Qt::KeyboardModifiers) { log << "second"; });
    focusOn(&m_form->window, QStringLiteral("edit1"));
    keyClick(Qt::Key_F3);
    QCOMPARE(log, QStringList { "second" });

    // The first one does not get the keys back.
    delete second;
    keyClick(Qt::Key_F3);
    QCOMPARE(log, QStringList { "second" });
}

// After the component is deleted, none of its bindings acts: no handler runs, no focus moves, and
// the window does not close.
void tst_KeysOnForm::destroyedComponentNoLongerActs()
{
    TKeysOnForm* keys = m_form->keys;
    int runs = 0;
    keys->setOnFunctionKey(3, [&](QObject*, quint16&, Qt::KeyboardModifiers) { ++runs; });
    keys->setEnterAsTab(true);
    keys->setCloseOnEscape(true);
    keys->setNextControlOnALTRight(true);
    delete keys;

    focusOn(&m_form->window, QStringLiteral("edit1"));
    for (const auto& [key, modifiers] : { std::pair { Qt::Key_F3, Qt::NoModifier }, { Qt::Key_Return, Qt::NoModifier },
             { Qt::Key_Right, Qt::AltModifier }, { Qt::Key_Escape, Qt::NoModifier } })
        keyClick(key, modifiers);
    QCOMPARE(runs, 0);
    QCOMPARE(focusName(&m_form->window), QStringLiteral("edit1"));
    QVERIFY(m_form->window.isVisible());
}

// The key handling must survive the window being deleted inside the F2 handler. QPointer becomes
// null when the window is deleted, so the last check sees that it is gone.
void tst_KeysOnForm::handlerMayDestroyTheWindow()
{
    QPointer<QWidget> window = new QWidget;
    auto* edit = new QLineEdit(window);
    auto* keys = new TKeysOnForm(window);
    keys->setOnFunctionKey(2, [&](QObject*, quint16&, Qt::KeyboardModifiers) { delete window; });
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    edit->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() == edit);
    QTest::keyClick(edit, Qt::Key_F2);
    QVERIFY(!window);
}

// A full QApplication, because the tests show real windows and a web view.
QTEST_MAIN(tst_KeysOnForm)
#include "tst_keysonform.moc"
