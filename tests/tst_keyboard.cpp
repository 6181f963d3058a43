/*
 * Drives the main window TfSYS_HID with synthetic key events only and checks where they land. The
 * tests cover access keys unique to each menu, menus opened by Alt+letter or F10 from a text box,
 * Return and keypad Enter clicking the focused button, and Enter in the dictionary word box
 * sending a lookup to a LoopbackHttpServer. init and cleanup build and delete a fresh, active
 * window for every test. MessageRecorder collects the messages the window shows, so each test can
 * require none, or exactly one text.
 */
#include "DictionaryPage.h"
#include "LoopbackHttpServer.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "TranslationPage.h"
#include "WaitFor.h"
#include "vexa_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

// The window's routes for the keyboard alone, with key events as a keyboard
// sends them: the menus, the buttons and the dictionary's word box.
class tst_Keyboard : public QObject {
    Q_OBJECT
private slots:
    // Builds a new window for each test function and data row.
    void init();
    void cleanup();
    void menuAccessKeysAreTheirOwn();
    void menusOpenFromTheKeyboard_data();
    void menusOpenFromTheKeyboard();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterInTheWordBoxLooksItUp_data();
    void enterInTheWordBoxLooksItUp();

private:
    // Brings a control's page to the front before focusing it.
    void focus(QWidget* control);

    // Owned by the test: created in init, deleted in cleanup.
    TfSYS_HID* m_window = nullptr;
    MessageRecorder m_messages;
};

void tst_Keyboard::init()
{
    // Cleared before the window is built, so nothing from an earlier test counts against this one.
    m_messages.clear();
    m_window = new TfSYS_HID;
    m_window->show();
    // Key events are only delivered once the window is active, so every test waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_Keyboard::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// Switches pcTools to the page holding the control, because a widget on a hidden page cannot take
// focus. It then waits until the focus has really moved, since setFocus may take effect only after
// events.
void tst_Keyboard::focus(QWidget* control)
{
    for (int page = 0; page < m_window->pcTools->count(); ++page) {
        if (m_window->pcTools->widget(page)->isAncestorOf(control))
            m_window->pcTools->setCurrentIndex(page);
    }
    control->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), control);
}

// Gathers every mnemonic from tab titles, buttons, buddied labels and the menus into one
// multi-hash keyed by the key sequence. Each menu's key must then map to that menu alone, on any
// page.
void tst_Keyboard::menuAccessKeysAreTheirOwn()
{
    // Every access key of the window, on whichever page it is.
    QMultiHash<QKeySequence, QString> keys;
    auto add = [&](const QString& text, const QString& owner) {
        if (const QKeySequence key = QKeySequence::mnemonic(text); !key.isEmpty())
            keys.insert(key, owner);
    };
    for (int i = 0; i < m_window->pcTools->count(); ++i)
        add(m_window->pcTools->tabText(i), QStringLiteral("tab ") + m_window->pcTools->tabText(i));
    for (const QAbstractButton* button : m_window->findChildren<QAbstractButton*>())
        add(button->text(), button->objectName());
    for (const QLabel* label : m_window->findChildren<QLabel*>()) {
        // A label's mnemonic only acts through its buddy, so labels without one are left out.
        if (label->buddy())
            add(label->text(), label->objectName());
    }
    const QList<QAction*> menus = m_window->MainMenu1->actions();
    // Exactly two menus, the ones menusOpenFromTheKeyboard_data opens.
    QCOMPARE(menus.size(), 2);
    for (const QAction* menu : menus)
        add(menu->text(), QStringLiteral("menu ") + menu->text());

    for (const QAction* menu : menus) {
        const QKeySequence key = QKeySequence::mnemonic(menu->text());
        QVERIFY2(!key.isEmpty(), qPrintable(menu->text() + QStringLiteral(" has no access key")));
        QCOMPARE(keys.values(key), QStringList { QStringLiteral("menu ") + menu->text() });
    }
}

// clang-format off
void tst_Keyboard::menusOpenFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("menu");
    // menu is the objectName the active popup must have. F10 with no modifier opens the same popup
    // as Alt+A.
    QTest::newRow("Alt+A") << int(Qt::Key_A) << int(Qt::AltModifier) << "miAcciones";
    QTest::newRow("Alt+E") << int(Qt::Key_E) << int(Qt::AltModifier) << "Edicin1";
    QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << "miAcciones";
}
// clang-format on

void tst_Keyboard::menusOpenFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, menu);
    // From a text box, where a key that opens nothing would type a letter.
    QPlainTextEdit* box = m_window->tsGTranslator->mmoOrigen;
    // The text is saved so the test can show afterwards that the key typed nothing into the box.
    const QString text = box->toPlainText();
    focus(box);
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(QApplication::activePopupWidget()->objectName(), menu);
    QCOMPARE(box->toPlainText(), text);

    // The items' own access keys work there: spelling can be switched off.
    if (menu == QLatin1String("Edicin1")) {
        // R is an item's access key inside this popup. It must close the popup and leave
        // RevisarOrtografia1 unchecked.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_R);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(!m_window->RevisarOrtografia1->isChecked());
    } else {
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    // Opening and closing a menu must show no message.
    QVERIFY(m_messages.isEmpty());
}

// clang-format off
void tst_Keyboard::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("message"); // what its handler says with nothing to work on
    const QString nothing = QStringLiteral("Nada que traducir!!");
    QTest::newRow("Return on < Traducir") << "btnTranslateD" << int(Qt::Key_Return) << 0 << nothing;
    QTest::newRow("keypad Enter on Traducir >")
        << "btnTranslateO" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << nothing;
    QTest::newRow("Return on Ir a...") << "btIrURLGT" << int(Qt::Key_Return) << 0 << "Nada que mostrar!!";
}
// clang-format on

void tst_Keyboard::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, message);
    // Both text boxes and the URL setting are emptied, so each handler has nothing to work on and
    // answers with its message instead of acting.
    m_window->tsGTranslator->mmoOrigen->clear();
    m_window->tsGTranslator->mmoDestino->clear();
    m_window->tsConfigurar->eURLGTranslate->clear();
    auto* target = m_window->findChild<QPushButton*>(button);
    QVERIFY(target);
    focus(target);
    QSignalSpy clicks(target, &QPushButton::clicked);
    // The key goes straight to the focused button, with the keypad modifier for keypad Enter.
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Exactly one click and exactly one message, the one in the row.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(m_messages.texts(), QStringList { message });
}

// clang-format off
void tst_Keyboard::enterInTheWordBoxLooksItUp_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << 0;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}
// clang-format on

void tst_Keyboard::enterInTheWordBoxLooksItUp()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // A local server answers the lookup, and the dictionary URL setting points at it, so the
    // lookup can be seen as a request.
    LoopbackHttpServer server;
    server.setPage("/buscar", "<!DOCTYPE html><meta charset=utf-8><title>casa</title><p>Edificio para habitar.</p>");
    m_window->tsConfigurar->eURLRAE->setText(server.url(QStringLiteral("/buscar?LEMA=")).toString());
    focus(m_window->tsRAE->eRae);
    QTest::keyClicks(m_window->tsRAE->eRae, QStringLiteral("casa"));
    QTest::keyClick(m_window->tsRAE->eRae, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The word is appended after LEMA= in the configured URL, so the first request must target
    // /buscar?LEMA=casa.
    QVERIFY(waitFor([&] { return !server.requestsTo("/buscar").isEmpty(); }));
    QCOMPARE(server.requestsTo("/buscar").constFirst().target, QByteArray("/buscar?LEMA=casa"));
    QVERIFY(m_messages.isEmpty());
}

// A full QApplication, because the tests show real widgets and menus.
QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
