#include "Dialogs.h"
#include "vexa_main.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

// What a screen reader finds in the main window: every control that can take
// the focus has a Spanish name that tells it apart and the role of its kind.
class tst_Accessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void focusableControlsAreNamed_data();
    void focusableControlsAreNamed();
    void languageListsSayWhatTheyAreFor();
    void pageTabsAreNamed();
    void hintsAreDescriptions();
    void messageBoxesAreAlerts_data();
    void messageBoxesAreAlerts();

private:
    TfSYS_HID* m_window = nullptr;
};

namespace {

QAccessible::Role expectedRole(QWidget* w)
{
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
        return QAccessible::EditableText;
    if (qobject_cast<QComboBox*>(w))
        return QAccessible::ComboBox;
    if (qobject_cast<QCheckBox*>(w))
        return QAccessible::CheckBox;
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w))
        return QAccessible::Button;
    return QAccessible::NoRole;
}

} // namespace

void tst_Accessibility::initTestCase()
{
    m_window = new TfSYS_HID;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_Accessibility::cleanupTestCase() { delete m_window; }

void tst_Accessibility::focusableControlsAreNamed_data()
{
    QTest::addColumn<int>("page");
    for (int i = 0; i < 5; ++i)
        QTest::addRow("page %d", i) << i;
}

void tst_Accessibility::focusableControlsAreNamed()
{
    QFETCH(int, page);
    m_window->pcTools->setCurrentIndex(page);
    QWidget* sheet = m_window->pcTools->widget(page);

    QAccessibleInterface* sheetIface = QAccessible::queryAccessibleInterface(sheet);
    QVERIFY(sheetIface);
    QVERIFY(!sheetIface->text(QAccessible::Name).trimmed().isEmpty());

    QStringList names;
    int checked = 0;
    for (QWidget* w : sheet->findChildren<QWidget*>()) {
        if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        // Parts of a composite control (a combo box's list view, a web view's inner widget) speak through it.
        if (qobject_cast<QComboBox*>(w->parentWidget())
            || w->inherits("QtWebEngineCore::RenderWidgetHostViewQtDelegateWidget"))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        const QString name = iface->text(QAccessible::Name).trimmed();
        QVERIFY2(!name.isEmpty(), qPrintable(w->objectName() + QStringLiteral(" has no accessible name")));
        QVERIFY2(!names.contains(name), qPrintable(QStringLiteral("name used twice: ") + name));
        names << name;
        const QAccessible::Role role = expectedRole(w);
        if (role != QAccessible::NoRole)
            QVERIFY2(iface->role() == role, qPrintable(w->objectName() + QStringLiteral(" has the wrong role")));
        ++checked;
    }
    if (page > 0)
        QVERIFY(checked > 0);
    if (sheet == m_window->tsRAE) {
        QTRY_VERIFY(m_window->wbRae);
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(m_window->wbRae);
        QVERIFY(view);
        QCOMPARE(view->text(QAccessible::Name), QStringLiteral("Respuesta del diccionario"));
    }
}

void tst_Accessibility::languageListsSayWhatTheyAreFor()
{
    // Both lists on the same language must still sound different.
    m_window->pcTools->setCurrentWidget(m_window->tsGTranslator);
    m_window->icbIdiomaD->setCurrentIndex(0);
    QAccessibleInterface* source = QAccessible::queryAccessibleInterface(m_window->icbIdiomaO);
    QAccessibleInterface* target = QAccessible::queryAccessibleInterface(m_window->icbIdiomaD);
    QCOMPARE(source->text(QAccessible::Name), QStringLiteral("Idioma de origen"));
    QCOMPARE(target->text(QAccessible::Name), QStringLiteral("Idioma de destino"));
    QCOMPARE(source->text(QAccessible::Value), QStringLiteral("es: Español"));
    QCOMPARE(target->text(QAccessible::Value), QStringLiteral("es: Español"));
    QCOMPARE(target->role(), QAccessible::ComboBox);
    m_window->icbIdiomaD->setCurrentIndex(1);
    QCOMPARE(target->text(QAccessible::Value), QStringLiteral("en: Inglés"));
}

void tst_Accessibility::pageTabsAreNamed()
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(m_window->pcTools->tabBar());
    QVERIFY(bar);
    QStringList names;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* tab = bar->child(i);
        if (tab->role() != QAccessible::PageTab)
            continue;
        names << tab->text(QAccessible::Name).trimmed();
    }
    QCOMPARE(names,
        (QStringList { QStringLiteral("Tavolin"), QStringLiteral("Google Translator"),
            QStringLiteral("Stilus.daedalus.es"), QStringLiteral("RAE"), QStringLiteral("Configurar") }));
}

void tst_Accessibility::hintsAreDescriptions()
{
    for (QToolButton* b : { m_window->ToolButton1, m_window->ToolButton4, m_window->ToolButton3, m_window->ToolButton5,
             m_window->ToolButton9 }) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
        QCOMPARE(iface->text(QAccessible::Description), b->defaultAction()->property("hint").toString());
        QVERIFY(!iface->text(QAccessible::Name).isEmpty());
        QVERIFY(b->toolTip().isEmpty() || b->defaultAction()->toolTip() == b->toolTip());
    }
}

void tst_Accessibility::messageBoxesAreAlerts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << int(vexa::MessageKind::Plain) << QStringLiteral("Nada que traducir!!");
    QTest::newRow("error") << int(vexa::MessageKind::Error) << QStringLiteral("Invalid hex digit in URL.");
}

void tst_Accessibility::messageBoxesAreAlerts()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    // Qt announces a shown message box with an Alert event; what a screen
    // reader then reads is the box's role and text.
    QMessageBox* box = vexa::createMessageBox(vexa::MessageKind(kind), text, m_window);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
    QCOMPARE(iface->role(), QAccessible::AlertMessage);
    QVERIFY(iface->text(QAccessible::Description).contains(text) || iface->text(QAccessible::Name).contains(text)
        || iface->text(QAccessible::Value).contains(text));
    QCOMPARE(box->windowTitle(), vexa::applicationTitle());
    QCOMPARE(box->icon() == QMessageBox::Critical, kind == int(vexa::MessageKind::Error));
    delete box;
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
