/*
 * Exercises TPFocusHelper, which draws a frame window (TFocusWindow) around the focused control of
 * a form and follows focus, activation, movement, scrolling and clipping. A Form fixture places
 * controls at known global rectangles, so frame geometry can be checked with frameAround. Each
 * test owns its forms, and cleanup checks that the global HookHandle and CurrentHelper are cleared
 * once all helpers are gone. The tests also cover the include/exclude classification through
 * CanShowFocus, the OnShowFocus veto, property ranges and defaults, and sharing of one helper
 * across forms. Construction errors and the designed main window's own helper are covered too.
 */
#include "Exception.h"
#include "FocusWindow.h"
#include "PFocusHelper.h"
#include "SettingsPage.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>
#include <QtTest>
#include <memory>

namespace {

// The same include set the main window's designed helper carries; mainWindowHelper compares
// against it, and every Form helper uses it unless a test overrides it.
const TIncludeControls kMainWindowSet
    = { icEdit, icListBox, icComboBox, icDateTimePicker, icButton, icDBLookupComboBox, icRadioGroup };

// A form laid out by hand, so every control sits at a known global place.
struct Form {
    // The form owns every control added to it and its helper, as Qt children, so leaving a test's
    // scope destroys them all and clears the hook.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TPFocusHelper* helper = nullptr;

    // A window 500x400 at the given global point. withHelper false gives a form with no helper of
    // its own, used to see how another form's helper reacts.
    explicit Form(bool withHelper = true, QPoint at = QPoint(50, 100))
    {
        window->setGeometry(QRect(at, QSize(500, 400)));
        if (withHelper) {
            helper = new TPFocusHelper(window.get());
            helper->setColor(QColor(0, 255, 0));
            helper->setIncludeControls(kMainWindowSet);
        }
    }

    // Creates a control as a direct child of the form's window and places it in global
    // coordinates.
    template <typename T> T* add(const QRect& globalRect)
    {
        auto* w = new T(window.get());
        place(w, globalRect);
        return w;
    }

    // Converts the global top-left into the parent's coordinates, so it also works for controls
    // nested in a container (see clippedSizeChangeRebuilds).
    void place(QWidget* w, const QRect& globalRect) const
    {
        w->setGeometry(QRect(w->parentWidget()->mapFromGlobal(globalRect.topLeft()), globalRect.size()));
    }

    bool showActive() const
    {
        window->show();
        window->activateWindow();
        // Callers wrap this in QVERIFY, so a window that never becomes active fails the test
        // instead of leaving focus checks meaningless.
        return QTest::qWaitForWindowActive(window.get());
    }
};

// A frame counts as shown only when the focus window is visible; FocusControl is checked
// separately.
bool framed(const TPFocusHelper* h) { return h->FocusWindow()->isVisible(); }

// The focus window's geometry for a frame around r (Size 4, no glyph).
QRect frameAround(const QRect& r, int s = 4)
{
    // The frame extends by s on each side and one extra pixel right and down. For r = (100,200)
    // 200x21 and s = 4 this gives (96,196) 209x30.
    return QRect(r.x() - s, r.y() - s, r.width() + 2 * s + 1, r.height() + 2 * s + 1);
}

// Global rectangle of a widget, for comparing against frameAround.
QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

} // namespace

class tst_FocusHelper : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void workedExample();
    void frameWindowNeverTakesInputOrFocus();
    void comboBoxLineEditFramesWholeCombo();
    void focusMovesBetweenControls();
    void deactivationHidesReactivationShows();
    void movingWindowMovesFrameWithoutRebuild();
    void clippedSizeChangeRebuilds();
    void controlScrolledPartlyOut();
    void classification_data();
    void classification();
    void onShowFocus();
    void activeOffAndOn();
    void updateHelperUsesNewSettings();
    void glyphPlacement_data();
    void glyphPlacement();
    void propertyRanges_data();
    void propertyRanges();
    void defaultsAndVersion();
    void twoFormsAndCurrentHelper();
    void destroyingInstallingHelperStopsFrames();
    void creationErrors_data();
    void creationErrors();
    void secondHelperOnSameForm();
    void mainWindowHelper();
};

// Holds the previous message handler, so the filtering handler can pass on everything it does not
// drop.
static QtMessageHandler g_testLog = nullptr;

void tst_FocusHelper::initTestCase()
{
    // The offscreen platform says so at every frame; masks are read back from
    // the widget, so nothing is lost by dropping the notices.
    g_testLog = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Only messages starting with this prefix are swallowed; all others reach the previous
        // handler unchanged.
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            g_testLog(type, context, text);
    });
}

void tst_FocusHelper::cleanup()
{
    // Every test owns its forms; a leftover hook would leak into the next one.
    QCOMPARE(HookHandle(), nullptr);
    // Both globals must be null between tests; a helper left alive would change which helper
    // serves the next test's forms.
    QCOMPARE(CurrentHelper(), nullptr);
}

void tst_FocusHelper::workedExample()
{
    Form form;
    form.helper->setSize(4);
    form.helper->setBlur(3);
    form.helper->setRounding(5);
    form.helper->setOpacity(230);
    // A QRect from two corner points includes both, so (100,200)-(299,220) is 200x21, as the next
    // check confirms.
    auto* edit = form.add<QLineEdit>(QRect(QPoint(100, 200), QPoint(299, 220)));
    auto* other = form.add<QPlainTextEdit>(QRect(300, 300, 100, 50));
    other->setFocus();
    QVERIFY(form.showActive());
    QCOMPARE(globalRect(edit), QRect(100, 200, 200, 21));
    QVERIFY(!framed(form.helper));

    edit->setFocus();
    TFocusWindow* fw = form.helper->FocusWindow();
    QVERIFY(framed(form.helper));
    QCOMPARE(form.helper->FocusControl(), edit);
    // frameAround of (100,200) 200x21 with Size 4: (96,196) 209x30. Blur and Rounding do not
    // change the window geometry.
    QCOMPARE(fw->geometry(), QRect(96, 196, 209, 30));
    QCOMPARE(form.helper->FocusWidth(), 200);
    QCOMPARE(form.helper->FocusHeight(), 21);
    QCOMPARE(fw->layeredImage().size(), QSize(209, 30));

    // The hole lies exactly on the edit: (4,4)-(204,25) inside the window.
    const QRegion mask = fw->mask();
    // The hole spans x 4..203 and y 4..24 inside the window, so these points, the hole's four
    // inner corners and a middle point, must be outside the mask.
    for (const QPoint p : { QPoint(4, 4), QPoint(203, 4), QPoint(4, 24), QPoint(203, 24), QPoint(100, 12) })
        QVERIFY2(!mask.contains(p), qPrintable(QStringLiteral("(%1,%2) not in the hole").arg(p.x()).arg(p.y())));
    // Points just outside the hole on each side, and the window's two extreme corners, must belong
    // to the band.
    for (const QPoint p : { QPoint(0, 0), QPoint(3, 4), QPoint(204, 4), QPoint(4, 25), QPoint(208, 29) })
        QVERIFY2(mask.contains(p), qPrintable(QStringLiteral("(%1,%2) in the band").arg(p.x()).arg(p.y())));

    // The image is the lime frame at the window's size, faded by Opacity.
    const QImage image = fw->layeredImage();
    QCOMPARE(image.size(), QSize(209, 30));
    const QRgb onFrame = image.pixel(4, 15);
    // The frame line at (4,15) must be more opaque than the outer corner, where blur and rounding
    // thin the frame out.
    QVERIFY(qAlpha(onFrame) > qAlpha(image.pixel(0, 0)));
    QCOMPARE(qRed(onFrame), 0);
    QCOMPARE(qBlue(onFrame), 0);
    // Red and blue zero with green equal to alpha ties the pixel to the lime colour set in Form's
    // constructor.
    QCOMPARE(qGreen(onFrame), qAlpha(onFrame));
    // Opacity 230 is applied as the window's opacity, not baked into the image; 230/255 rounds
    // back to 230.
    QCOMPARE(qRound(fw->windowOpacity() * 255), 230);
}

void tst_FocusHelper::frameWindowNeverTakesInputOrFocus()
{
    Form form;
    auto* edit = form.add<QLineEdit>(QRect(100, 200, 200, 21));
    QVERIFY(form.showActive());
    edit->setFocus();
    TFocusWindow* fw = form.helper->FocusWindow();
    QVERIFY(framed(form.helper));

    QCOMPARE(fw->windowType(), Qt::ToolTip);
    QVERIFY(fw->windowFlags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(fw->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(fw->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(fw->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(fw->focusPolicy(), Qt::NoFocus);
    // The frame is transient for the form's window, which ties it to that window.
    QCOMPARE(fw->windowHandle()->transientParent(), form.window->windowHandle());

    // Showing the frame left activation and focus where they were.
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), form.window.get());
    QCOMPARE(QApplication::focusWidget(), edit);
}

void tst_FocusHelper::comboBoxLineEditFramesWholeCombo()
{
    Form form;
    auto* combo = form.add<QComboBox>(QRect(100, 200, 150, 24));
    combo->setEditable(true);
    auto* edit = form.add<QLineEdit>(QRect(100, 250, 150, 24));
    QVERIFY(form.showActive());
    edit->setFocus();

    // FocusRect of the combo's internal line edit is the whole combo's global rectangle, not the
    // line edit's smaller one.
    QCOMPARE(TPFocusHelper::FocusRect(combo->lineEdit()), QRect(100, 200, 150, 24));
    combo->lineEdit()->setFocus();
    QVERIFY(framed(form.helper));
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(100, 200, 150, 24)));
}

void tst_FocusHelper::focusMovesBetweenControls()
{
    Form form;
    auto* edit = form.add<QLineEdit>(QRect(100, 110, 150, 21));
    auto* edit2 = form.add<QLineEdit>(QRect(100, 140, 150, 21));
    auto* memo = form.add<QPlainTextEdit>(QRect(100, 170, 150, 60));
    auto* button = form.add<QPushButton>(QRect(100, 240, 80, 24));
    auto* check = form.add<QCheckBox>(QRect(100, 270, 80, 20));
    auto* combo = form.add<QComboBox>(QRect(100, 300, 120, 22));
    auto* tree = form.add<QTreeView>(QRect(300, 110, 100, 100));
    // Starting on the memo, which the include set rejects, makes the first step a real focus
    // change to a framed control.
    memo->setFocus();
    QVERIFY(form.showActive());

    struct Step {
        QWidget* target;
        bool frame;
    };
    // The memo and the tree view are unframed because kMainWindowSet has no icMemo, and icListBox
    // does not take a tree view. The check box is framed through icButton.
    const Step steps[] = {
        { edit, true },
        { edit2, true },
        { memo, false },
        { button, true },
        { tree, false },
        { check, true },
        { combo, true },
        { memo, false },
        { edit, true },
    };
    for (const Step& step : steps) {
        const QString what = step.target->metaObject()->className();
        step.target->setFocus();
        QCOMPARE(QApplication::focusWidget(), step.target);
        QVERIFY2(framed(form.helper) == step.frame, qPrintable(what));
        if (step.frame) {
            QCOMPARE(form.helper->FocusControl(), step.target);
            QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(globalRect(step.target)));
        } else {
            QCOMPARE(form.helper->FocusControl(), nullptr);
        }
    }

    // A framed control that goes away takes its frame with it.
    delete edit;
    // The last step left focus on edit, so deleting it must hide the frame at once and clear
    // FocusControl.
    QVERIFY(!framed(form.helper));
    QCOMPARE(form.helper->FocusControl(), nullptr);
}

void tst_FocusHelper::deactivationHidesReactivationShows()
{
    Form form;
    auto* edit = form.add<QLineEdit>(QRect(100, 200, 200, 21));
    Form elsewhere(false, QPoint(700, 100));
    elsewhere.add<QLabel>(QRect(710, 110, 50, 20));
    QVERIFY(form.showActive());
    edit->setFocus();
    QVERIFY(framed(form.helper));

    QVERIFY(elsewhere.showActive());
    // Activation of another window arrives asynchronously, so the hide is polled rather than
    // checked right away.
    QTRY_VERIFY(!framed(form.helper));
    QCOMPARE(form.helper->FocusControl(), nullptr);

    QVERIFY(form.showActive());
    // Reactivating restores the frame on the control that kept focus, at its same place.
    QTRY_VERIFY(framed(form.helper));
    QCOMPARE(form.helper->FocusControl(), edit);
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(100, 200, 200, 21)));

    // Activation by itself leaves the frame alone; that of a minimized window hides it.
    QEvent activate(QEvent::WindowActivate);
    // A WindowActivate for a window that is not minimized leaves the shown frame as it is.
    QApplication::sendEvent(form.window.get(), &activate);
    QVERIFY(framed(form.helper));
    // overrideWindowState changes the state Qt reports without asking the platform, so the next
    // activation event sees a minimized window.
    form.window->overrideWindowState(Qt::WindowMinimized);
    QApplication::sendEvent(form.window.get(), &activate);
    QVERIFY(!framed(form.helper));
    QCOMPARE(form.helper->FocusControl(), nullptr);
}

void tst_FocusHelper::movingWindowMovesFrameWithoutRebuild()
{
    Form form;
    auto* edit = form.add<QLineEdit>(QRect(100, 200, 200, 21));
    QVERIFY(form.showActive());
    edit->setFocus();
    QVERIFY(framed(form.helper));
    const QImage image = form.helper->FocusWindow()->layeredImage();

    form.window->move(form.window->pos() + QPoint(30, 20));
    // The move reaches the frame through events, so the geometry is polled. The same image
    // cacheKey then proves the frame was only moved, not redrawn.
    QTRY_COMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(130, 220, 200, 21)));
    QCOMPARE(form.helper->FocusWindow()->layeredImage().cacheKey(), image.cacheKey());
    QVERIFY(framed(form.helper));
}

void tst_FocusHelper::clippedSizeChangeRebuilds()
{
    // The edit reaches past the right edge of its container once that shrinks.
    Form form;
    auto* box = form.add<QWidget>(QRect(100, 150, 300, 100));
    auto* edit = new QLineEdit(box);
    form.place(edit, QRect(150, 200, 200, 21));
    QVERIFY(form.showActive());
    edit->setFocus();
    QVERIFY(framed(form.helper));
    const QImage image = form.helper->FocusWindow()->layeredImage();

    // At width 280 the box ends at global x 380, past the edit's right edge at 350, so nothing is
    // clipped and the image must stay the same.
    box->resize(280, 100); // still wholly visible: the same frame stays
    QCOMPARE(form.helper->FocusWindow()->layeredImage().cacheKey(), image.cacheKey());
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(150, 200, 200, 21)));

    // The box now ends at x 250 while the edit starts at 150, leaving 100 of its 200 columns
    // visible. The frame is rebuilt for that visible part.
    box->resize(150, 100); // visible part 100 wide now
    QCOMPARE(form.helper->FocusWindow()->layeredImage().size(), frameAround(QRect(0, 0, 100, 21)).size());
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(150, 200, 100, 21)));
    QCOMPARE(form.helper->FocusWidth(), 100);
    // Inside the window the hole begins at x 4, so its last column is 4+99 and column 4+100
    // belongs to the band.
    QVERIFY(!form.helper->FocusWindow()->mask().contains(QPoint(4 + 99, 4)));
    QVERIFY(form.helper->FocusWindow()->mask().contains(QPoint(4 + 100, 4)));

    // The control itself changing leaves the frame where it was.
    const QRect before = form.helper->FocusWindow()->geometry();
    edit->move(edit->pos() + QPoint(0, 10));
    edit->resize(120, 21);
    // Moving or resizing the control by itself does not refresh the frame; only the container's
    // clipping did above.
    QCOMPARE(form.helper->FocusWindow()->geometry(), before);
}

void tst_FocusHelper::controlScrolledPartlyOut()
{
    Form form;
    auto* area = form.add<QScrollArea>(QRect(100, 100, 300, 200));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    content->resize(250, 600);
    auto* edit = new QLineEdit(content);
    edit->setGeometry(10, 150, 200, 21);
    area->setWidget(content);
    QVERIFY(form.showActive());
    edit->setFocus();
    QVERIFY(framed(form.helper));
    // Without a frame on the area, the viewport starts at (100,100), so the edit at content
    // (10,150) sits at global (110,250).
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(110, 250, 200, 21)));

    // 10 of the edit's 21 rows scroll out above the viewport.
    area->verticalScrollBar()->setValue(160);
    const QRect visible(110, 100, 200, 11);
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(visible));
    QCOMPARE(form.helper->FocusHeight(), 11);
    // The hole begins at y 4, so row 4+10 is the last hole row and row 4+11 belongs to the band.
    QVERIFY(!form.helper->FocusWindow()->mask().contains(QPoint(4, 4 + 10)));
    QVERIFY(form.helper->FocusWindow()->mask().contains(QPoint(4, 4 + 11)));

    // Wholly out of sight: no frame, but it comes back with the control.
    area->verticalScrollBar()->setValue(300);
    QVERIFY(!framed(form.helper));
    QCOMPARE(form.helper->FocusControl(), edit);
    // At 100 the edit sits at viewport y 50, global y 150.
    area->verticalScrollBar()->setValue(100);
    QVERIFY(framed(form.helper));
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(110, 150, 200, 21)));
}

// clang-format off
void tst_FocusHelper::classification_data()
{
    QTest::addColumn<QString>("kind");
    // The flag sets go through raw bits because QTest columns need registered types; quint16 and
    // quint8 hold the include and exclude bits.
    QTest::addColumn<quint16>("include");
    QTest::addColumn<quint8>("exclude");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("expected");

    const auto inc = [](TIncludeControls s) { return s.bits(); };
    const auto exc = [](TExcludeControls s) { return s.bits(); };
    // The helper's ControlTag is 7 in every row.

    QTest::newRow("both empty: any widget") << "QWidget" << inc({}) << exc({}) << 0 << true;
    // "none" means no widget at all: a null control and parent control, which an empty set accepts
    // and icTagValue rejects.
    QTest::newRow("both empty: no control") << "none" << inc({}) << exc({}) << 0 << true;
    QTest::newRow("both empty: memo") << "QPlainTextEdit" << inc({}) << exc({}) << 0 << true;
    QTest::newRow("icEdit: line edit") << "QLineEdit" << inc({ icEdit }) << exc({}) << 0 << true;
    QTest::newRow("icEdit: plain memo") << "QPlainTextEdit" << inc({ icEdit }) << exc({}) << 0 << false;
    QTest::newRow("icEdit: rich memo") << "QTextEdit" << inc({ icEdit }) << exc({}) << 0 << false;
    QTest::newRow("icMemo: plain memo") << "QPlainTextEdit" << inc({ icMemo }) << exc({}) << 0 << true;
    QTest::newRow("icMemo: rich memo") << "QTextEdit" << inc({ icMemo }) << exc({}) << 0 << true;
    QTest::newRow("icMemo: line edit") << "QLineEdit" << inc({ icMemo }) << exc({}) << 0 << false;
    QTest::newRow("icListBox: list widget") << "QListWidget" << inc({ icListBox }) << exc({}) << 0 << true;
    QTest::newRow("icListBox: tree view") << "QTreeView" << inc({ icListBox }) << exc({}) << 0 << false;
    QTest::newRow("icListBox: table view") << "QTableView" << inc({ icListBox }) << exc({}) << 0 << false;
    QTest::newRow("icComboBox: combo") << "QComboBox" << inc({ icComboBox }) << exc({}) << 0 << true;
    // "comboEdit" is an editable combo's line edit, which counts under icComboBox and not icEdit.
    // "comboList" is the combo's popup view, accepted neither as a combo nor as a list box.
    QTest::newRow("icComboBox: combo's line edit") << "comboEdit" << inc({ icComboBox }) << exc({}) << 0 << true;
    QTest::newRow("icEdit: combo's line edit") << "comboEdit" << inc({ icEdit }) << exc({}) << 0 << false;
    QTest::newRow("icComboBox: combo's list") << "comboList" << inc({ icComboBox, icListBox }) << exc({}) << 0 << false;
    QTest::newRow("icDBLookupComboBox: combo") << "QComboBox" << inc({ icDBLookupComboBox }) << exc({}) << 0 << false;
    QTest::newRow("icDateTimePicker: date edit") << "QDateEdit" << inc({ icDateTimePicker }) << exc({}) << 0 << true;
    QTest::newRow("icButton: push button") << "QPushButton" << inc({ icButton }) << exc({}) << 0 << true;
    QTest::newRow("icButton: tool button") << "QToolButton" << inc({ icButton }) << exc({}) << 0 << true;
    QTest::newRow("icButton: check box") << "QCheckBox" << inc({ icButton }) << exc({}) << 0 << true;
    QTest::newRow("icButton: radio button") << "QRadioButton" << inc({ icButton }) << exc({}) << 0 << true;
    QTest::newRow("icButton: label") << "QLabel" << inc({ icButton }) << exc({}) << 0 << false;
    // With both sets holding something, an included button stays framed even though an excluded
    // kind also matches it.
    QTest::newRow("icButton overrides ecCheckBox")
        << "QCheckBox" << inc({ icButton }) << exc({ ecCheckBox }) << 0 << true;
    // "radioGroup" is a QGroupBox holding a radio button; a group box without one does not count
    // under icRadioGroup.
    QTest::newRow("icRadioGroup: group of radios") << "radioGroup" << inc({ icRadioGroup }) << exc({}) << 0 << true;
    QTest::newRow("icRadioGroup: plain group box") << "QGroupBox" << inc({ icRadioGroup }) << exc({}) << 0 << false;
    // The Tag property set on the widget is compared with the helper tag 7 passed to CanShowFocus.
    QTest::newRow("icTagValue: tag matches") << "QLabel" << inc({ icTagValue }) << exc({}) << 7 << true;
    QTest::newRow("icTagValue: tag differs") << "QLabel" << inc({ icTagValue }) << exc({}) << 6 << false;
    QTest::newRow("icTagValue: no control") << "none" << inc({ icTagValue }) << exc({}) << 0 << false;
    QTest::newRow("ecButton: push button") << "QPushButton" << inc({}) << exc({ ecButton }) << 0 << false;
    QTest::newRow("ecButton: check box") << "QCheckBox" << inc({}) << exc({ ecButton }) << 0 << true;
    QTest::newRow("ecCheckBox: check box") << "QCheckBox" << inc({}) << exc({ ecCheckBox }) << 0 << false;
    QTest::newRow("ecCheckBox: radio button") << "QRadioButton" << inc({}) << exc({ ecCheckBox }) << 0 << true;
    QTest::newRow("ecRadioButton: radio button") << "QRadioButton" << inc({}) << exc({ ecRadioButton }) << 0 << false;
    QTest::newRow("ecTagValue: tag matches") << "QLineEdit" << inc({}) << exc({ ecTagValue }) << 7 << false;
    QTest::newRow("ecTagValue: tag differs") << "QLineEdit" << inc({}) << exc({ ecTagValue }) << 3 << true;
    QTest::newRow("ecTagValue: no control") << "none" << inc({}) << exc({ ecTagValue }) << 0 << true;
}
// clang-format on

void tst_FocusHelper::classification()
{
    QFETCH(QString, kind);
    QFETCH(quint16, include);
    QFETCH(quint8, exclude);
    QFETCH(int, tag);
    QFETCH(bool, expected);

    QWidget parent;
    QWidget* focused = nullptr;
    // The combo must be editable so that lineEdit() returns a widget for the comboEdit case.
    if (kind == QLatin1String("comboEdit") || kind == QLatin1String("comboList")) {
        auto* combo = new QComboBox(&parent);
        combo->setEditable(true);
        // The cast gives both branches of the conditional the same type, since lineEdit() and
        // view() return different pointer types.
        focused = kind == QLatin1String("comboEdit") ? static_cast<QWidget*>(combo->lineEdit()) : combo->view();
    } else if (kind == QLatin1String("radioGroup")) {
        focused = new QGroupBox(&parent);
        new QRadioButton(focused);
    } else if (kind != QLatin1String("none")) {
        const QByteArray className = kind.toLatin1();
        // Maps each class name used in the data rows to a factory. A name missing here fails the
        // row through the QVERIFY2 below instead of leaving focused null.
        static const QHash<QByteArray, std::function<QWidget*(QWidget*)>> make = {
            { "QWidget", [](QWidget* p) { return new QWidget(p); } },
            { "QLineEdit", [](QWidget* p) { return new QLineEdit(p); } },
            { "QPlainTextEdit", [](QWidget* p) { return new QPlainTextEdit(p); } },
            { "QTextEdit", [](QWidget* p) { return new QTextEdit(p); } },
            { "QListWidget", [](QWidget* p) { return new QListWidget(p); } },
            { "QTreeView", [](QWidget* p) { return new QTreeView(p); } },
            { "QTableView", [](QWidget* p) { return new QTableView(p); } },
            { "QComboBox", [](QWidget* p) { return new QComboBox(p); } },
            { "QDateEdit", [](QWidget* p) { return new QDateEdit(p); } },
            { "QPushButton", [](QWidget* p) { return new QPushButton(p); } },
            { "QToolButton", [](QWidget* p) { return new QToolButton(p); } },
            { "QCheckBox", [](QWidget* p) { return new QCheckBox(p); } },
            { "QRadioButton", [](QWidget* p) { return new QRadioButton(p); } },
            { "QLabel", [](QWidget* p) { return new QLabel(p); } },
            { "QGroupBox", [](QWidget* p) { return new QGroupBox(p); } },
        };
        QVERIFY2(make.contains(className), className.constData());
        focused = make.value(className)(&parent);
    }
    // The Tag property is only set when a widget exists; the "none" rows pass nulls straight on.
    if (focused)
        focused->setProperty("Tag", tag);

    // As the focus watcher asks: the control and its parent's control.
    QWidget* control = vexa::toolkitControl(focused);
    // A null focused widget has no parent to ask, so the parent control is null as well.
    QWidget* parentControl = focused ? vexa::toolkitControl(focused->parentWidget()) : nullptr;
    QCOMPARE(CanShowFocus(
                 control, parentControl, TIncludeControls::fromBits(include), TExcludeControls::fromBits(exclude), 7),
        expected);
}

void tst_FocusHelper::onShowFocus()
{
    Form form;
    form.helper->setIncludeControls({ icEdit });
    auto* edit = form.add<QLineEdit>(QRect(100, 110, 150, 21));
    auto* memo = form.add<QPlainTextEdit>(QRect(100, 150, 150, 60));
    auto* start = form.add<QLabel>(QRect(100, 250, 50, 20));
    // A label takes no focus by default; StrongFocus lets it hold focus as a neutral start that
    // the include set rejects.
    start->setFocusPolicy(Qt::StrongFocus);
    start->setFocus();
    QVERIFY(form.showActive());

    struct Call {
        QWidget* control;
        bool proposed;
    };
    QList<Call> calls;
    int answer = -1; // -1 keeps the helper's decision, 0 vetoes, 1 forces
    // The handler gets the helper's own decision in show and may overwrite it; every call is
    // recorded with the proposed value for the checks below.
    form.helper->setOnShowFocus([&](TPFocusHelper* sender, QWidget* control, bool& show) {
        QCOMPARE(sender, form.helper);
        calls.append({ control, show });
        if (answer >= 0)
            show = answer == 1;
    });

    edit->setFocus();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.last().control, edit);
    QCOMPARE(calls.last().proposed, true);
    QVERIFY(framed(form.helper));

    answer = 1;
    memo->setFocus();
    QCOMPARE(calls.last().control, memo);
    // The memo is outside icEdit, so the helper proposes false, and the forced answer 1 still
    // shows the frame.
    QCOMPARE(calls.last().proposed, false);
    QVERIFY(framed(form.helper));
    QCOMPARE(form.helper->FocusControl(), memo);

    answer = 0;
    edit->setFocus();
    // A veto hides the frame even for a control the include set accepts.
    QVERIFY(!framed(form.helper));

    // Not asked at all while inactive.
    answer = 1;
    form.helper->setActive(false);
    const qsizetype asked = calls.size();
    memo->setFocus();
    edit->setFocus();
    // While inactive, focus changes never reach the handler, so the call count stays where it was.
    QCOMPARE(calls.size(), asked);
    QVERIFY(!framed(form.helper));
    form.helper->setActive(true);
    // Turning the helper back on re-evaluates the current focus, edit, which qualifies.
    QVERIFY(framed(form.helper));

    // A form itself never gets a frame, whatever the handler says.
    Form bare(false, QPoint(700, 100));
    bare.window->setFocusPolicy(Qt::StrongFocus);
    QVERIFY(bare.showActive());
    bare.window->setFocus();
    QCOMPARE(QApplication::focusWidget(), bare.window.get());
    // The bare form has no helper, and its window, not a control inside it, holds focus, so the
    // serving helper shows nothing.
    QVERIFY(!framed(form.helper));
}

void tst_FocusHelper::activeOffAndOn()
{
    Form form;
    auto* edit = form.add<QLineEdit>(QRect(100, 110, 150, 21));
    auto* edit2 = form.add<QLineEdit>(QRect(100, 140, 150, 21));
    auto* memo = form.add<QPlainTextEdit>(QRect(100, 170, 150, 60));
    QVERIFY(form.showActive());
    edit->setFocus();
    QVERIFY(framed(form.helper));

    form.helper->setActive(false);
    QVERIFY(!framed(form.helper));
    // Switching off hides the frame and forgets the control.
    QCOMPARE(form.helper->FocusControl(), nullptr);
    edit2->setFocus();
    QVERIFY(!framed(form.helper));

    form.helper->setActive(true);
    QVERIFY(framed(form.helper));
    // Switching on picks up the control that gained focus while the helper was off.
    QCOMPARE(form.helper->FocusControl(), edit2);
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(100, 140, 150, 21)));

    // On again with a control that does not qualify shows nothing.
    memo->setFocus();
    form.helper->setActive(false);
    form.helper->setActive(true);
    // Switching on re-evaluates the memo, which kMainWindowSet rejects, so nothing is shown.
    QVERIFY(!framed(form.helper));
}

void tst_FocusHelper::updateHelperUsesNewSettings()
{
    Form form;
    auto* edit = form.add<QLineEdit>(QRect(100, 110, 150, 21));
    QVERIFY(form.showActive());
    edit->setFocus();
    const QImage image = form.helper->FocusWindow()->layeredImage();

    // A setting alone leaves the shown frame as it is.
    form.helper->setColor(QColor(255, 0, 0));
    form.helper->setSize(6);
    // The unchanged cacheKey shows that setters only store values; the shown image is not redrawn.
    QCOMPARE(form.helper->FocusWindow()->layeredImage().cacheKey(), image.cacheKey());
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(100, 110, 150, 21)));

    // UpdateHelper applies the stored settings to the shown frame: Size 6 widens the window by 2
    // on each side and the colour becomes red.
    form.helper->UpdateHelper();
    QCOMPARE(form.helper->FocusWindow()->geometry(), frameAround(QRect(100, 110, 150, 21), 6));
    const QRgb onFrame = form.helper->FocusWindow()->layeredImage().pixel(5, 15);
    QVERIFY(qAlpha(onFrame) > 0);
    // Red equal to alpha with no green shows the new red colour replaced the lime one.
    QCOMPARE(qRed(onFrame), qAlpha(onFrame));
    QCOMPARE(qGreen(onFrame), 0);
}

// clang-format off
void tst_FocusHelper::glyphPlacement_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("glyphHeight");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("holeTopLeft");
    QTest::addColumn<QPoint>("glyphTopLeft");

    // Edit at (100,200) 200x21, Size 4: H = 30; a 10-wide glyph needs 14 more.
    QTest::newRow("after, centred") << int(gpAfterControl) << 8 << QRect(96, 196, 223, 30) << QPoint(4, 4)
                                    << QPoint(223 - 10 - 2, 11);
    // Before the control the window starts 14 further left at x 82, the hole moves to x 18, and
    // the glyph sits at x 2.
    QTest::newRow("before, centred") << int(gpBeforeControl) << 8 << QRect(82, 196, 223, 30) << QPoint(18, 4)
                                     << QPoint(2, 11);
    // A 40-high glyph is taller than the 30-high window, so the window height stays 30 and the
    // glyph is placed at y 0.
    QTest::newRow("after, too high") << int(gpAfterControl) << 40 << QRect(96, 196, 223, 30) << QPoint(4, 4)
                                     << QPoint(211, 0);
}
// clang-format on

void tst_FocusHelper::glyphPlacement()
{
    QFETCH(int, position);
    QFETCH(int, glyphHeight);
    QFETCH(QRect, window);
    QFETCH(QPoint, holeTopLeft);
    QFETCH(QPoint, glyphTopLeft);

    // A blue glyph on a magenta background, which counts as transparent.
    QImage glyph(10, glyphHeight, QImage::Format_RGB32);
    glyph.fill(QColor(255, 0, 255));
    // Column 5 of the glyph is a blue stripe on magenta; the checks below read that column and
    // column 4 beside it.
    for (int y = 0; y < glyphHeight; ++y)
        glyph.setPixelColor(5, y, QColor(0, 0, 255));

    Form form;
    form.helper->setGlyph(glyph);
    form.helper->setGlyphPosition(TGlyphPosition(position));
    auto* edit = form.add<QLineEdit>(QRect(100, 200, 200, 21));
    QVERIFY(form.showActive());
    edit->setFocus();

    TFocusWindow* fw = form.helper->FocusWindow();
    QCOMPARE(fw->geometry(), window);
    QVERIFY(!fw->mask().contains(holeTopLeft));
    // Checking both sides of the hole's top-left and bottom-right corners pins the hole to exactly
    // 200x21.
    QVERIFY(fw->mask().contains(holeTopLeft - QPoint(1, 0)));
    QVERIFY(!fw->mask().contains(holeTopLeft + QPoint(199, 20)));
    QVERIFY(fw->mask().contains(holeTopLeft + QPoint(200, 20)));

    // The glyph stays sharp and keeps its colour; its background is clear.
    const QImage image = fw->layeredImage();
    const QPoint stripe = glyphTopLeft + QPoint(5, 0);
    // The stripe pixel must come out fully opaque blue, so neither opacity nor blur reached the
    // glyph.
    QCOMPARE(image.pixel(stripe.x(), stripe.y()), qRgba(0, 0, 255, 255));
    QCOMPARE(qAlpha(image.pixel(glyphTopLeft.x() + 4, glyphTopLeft.y())), 0);
    // Only when the glyph starts below the window's top is there a pixel above it to check for a
    // clear background.
    if (glyphTopLeft.y() > 0)
        QCOMPARE(qAlpha(image.pixel(stripe.x(), stripe.y() - 1)), 0);
}

// clang-format off
void tst_FocusHelper::propertyRanges_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");

    // Blur takes 0..9 and Size 0..14. A value outside the range is ignored, leaving the defaults 3
    // and 4.
    QTest::newRow("Blur -1 ignored") << "Blur" << -1 << 3;
    QTest::newRow("Blur 0 taken") << "Blur" << 0 << 0;
    QTest::newRow("Blur 9 taken") << "Blur" << 9 << 9;
    QTest::newRow("Blur 10 ignored") << "Blur" << 10 << 3;
    QTest::newRow("Size -1 ignored") << "Size" << -1 << 4;
    QTest::newRow("Size 0 taken") << "Size" << 0 << 0;
    QTest::newRow("Size 14 taken") << "Size" << 14 << 14;
    QTest::newRow("Size 15 ignored") << "Size" << 15 << 4;
}
// clang-format on

void tst_FocusHelper::propertyRanges()
{
    QFETCH(QString, property);
    QFETCH(int, value);
    QFETCH(int, expected);

    Form form;
    if (property == QLatin1String("Blur")) {
        form.helper->setBlur(value);
        QCOMPARE(form.helper->Blur(), expected);
    } else {
        form.helper->setSize(value);
        QCOMPARE(form.helper->Size(), expected);
    }
}

void tst_FocusHelper::defaultsAndVersion()
{
    QWidget window;
    TPFocusHelper helper(&window);
    QCOMPARE(helper.Active(), true);
    QCOMPARE(helper.Color(), QColor(151, 211, 253));
    QCOMPARE(helper.Size(), 4);
    QCOMPARE(helper.Blur(), 3);
    QCOMPARE(helper.Opacity(), quint8(230));
    QCOMPARE(helper.Rounding(), quint8(5));
    QCOMPARE(helper.GlyphPosition(), gpAfterControl);
    QVERIFY(helper.Glyph().isNull());
    QVERIFY(helper.IncludeControls().isEmpty());
    QVERIFY(helper.ExcludeControls().isEmpty());
    QCOMPARE(helper.ControlTag(), 0);
    QVERIFY(!helper.FocusWindow()->isVisible());

    // The numeric version and the Version string must agree; the setter right after this is
    // ignored, so Version is read-only in effect.
    QCOMPARE(helper.GetVersionNumber(), 0x01000100u);
    QCOMPARE(helper.Version(), QStringLiteral("1.0.1.0"));
    helper.setVersion(QStringLiteral("2.0.0.0"));
    QCOMPARE(helper.Version(), QStringLiteral("1.0.1.0"));
}

void tst_FocusHelper::twoFormsAndCurrentHelper()
{
    Form a(true, QPoint(10, 10));
    Form b(true, QPoint(600, 10));
    Form c(false, QPoint(10, 500));
    auto* editA = a.add<QLineEdit>(QRect(30, 40, 100, 21));
    auto* editB = b.add<QLineEdit>(QRect(620, 40, 100, 21));
    auto* editC = c.add<QLineEdit>(QRect(30, 530, 100, 21));
    // Creating the first helper installs the global hook, and the first helper created becomes
    // current before any form is activated.
    QCOMPARE(HookHandle() != nullptr, true);
    QCOMPARE(CurrentHelper(), a.helper);

    QVERIFY(a.showActive());
    editA->setFocus();
    QVERIFY(framed(a.helper));

    QVERIFY(b.showActive());
    // Activating b's form makes its helper current, and a's frame goes away.
    QCOMPARE(CurrentHelper(), b.helper);
    editB->setFocus();
    QTRY_VERIFY(framed(b.helper));
    QVERIFY(!framed(a.helper));
    QCOMPARE(b.helper->FocusWindow()->geometry(), frameAround(QRect(620, 40, 100, 21)));

    // A form without a helper is served by the last activated one's.
    QVERIFY(c.showActive());
    QCOMPARE(CurrentHelper(), b.helper);
    editC->setFocus();
    QTRY_VERIFY(framed(b.helper));
    QCOMPARE(b.helper->FocusControl(), editC);
    QCOMPARE(b.helper->FocusWindow()->geometry(), frameAround(QRect(30, 530, 100, 21)));
    QVERIFY(!framed(a.helper));

    // Reactivating a's form makes its helper current again; it redraws the frame on editA and b's
    // frame hides.
    QVERIFY(a.showActive());
    QCOMPARE(CurrentHelper(), a.helper);
    QTRY_VERIFY(framed(a.helper));
    QVERIFY(!framed(b.helper));
}

void tst_FocusHelper::destroyingInstallingHelperStopsFrames()
{
    Form a(true, QPoint(10, 10));
    Form b(true, QPoint(600, 10));
    auto* editA = a.add<QLineEdit>(QRect(30, 40, 100, 21));
    auto* editB = b.add<QLineEdit>(QRect(620, 40, 100, 21));
    QVERIFY(a.showActive());
    editA->setFocus();
    QVERIFY(framed(a.helper));

    // Deleting one helper clears the hook and the current helper even though b still owns a
    // helper.
    delete a.helper;
    a.helper = nullptr;
    QCOMPARE(HookHandle(), nullptr);
    QCOMPARE(CurrentHelper(), nullptr);

    QVERIFY(b.showActive());
    editB->setFocus();
    QTest::qWait(50);
    QCOMPARE(CurrentHelper(), nullptr);
    QVERIFY(!framed(b.helper));
    // The frame window may no longer exist; if it does, it must hold no image.
    QVERIFY(!b.helper->FocusWindow() || b.helper->FocusWindow()->layeredImage().isNull());
    // Neither UpdateHelper nor switching on brings the remaining helper back without a hook.
    b.helper->UpdateHelper();
    b.helper->setActive(true);
    QVERIFY(!framed(b.helper));
}

// clang-format off
void tst_FocusHelper::creationErrors_data()
{
    QTest::addColumn<QString>("owner");
    QTest::newRow("no owner") << "none";
    QTest::newRow("control on a form") << "control";
    QTest::newRow("not a widget") << "object";
}
// clang-format on

void tst_FocusHelper::creationErrors()
{
    QFETCH(QString, owner);
    QWidget form;
    auto* control = new QWidget(&form);
    QObject object;
    // The cases are a null owner, a child control instead of a top-level form, and a plain
    // QObject; each must throw the same message.
    QObject* ownerObject = owner == QLatin1String("control") ? control
        : owner == QLatin1String("object")                   ? &object
                                                             : nullptr;
    try {
        new TPFocusHelper(ownerObject);
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("Control parent must be a form!"));
    }
    // A failed construction must leave no hook, no current helper and no half-built helper among
    // the owner's children.
    QCOMPARE(HookHandle(), nullptr);
    QCOMPARE(CurrentHelper(), nullptr);
    if (ownerObject)
        QVERIFY(ownerObject->findChildren<TPFocusHelper*>().isEmpty());
}

void tst_FocusHelper::secondHelperOnSameForm()
{
    Form form;
    QObject* hook = HookHandle();
    try {
        // A second helper on a form that already has one throws, leaving the first helper, the
        // hook and the current helper as they were.
        new TPFocusHelper(form.window.get());
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("El formulario ya contiene un componente TPFocusHelper"));
    }
    QCOMPARE(form.window->findChildren<TPFocusHelper*>(), QList<TPFocusHelper*> { form.helper });
    QCOMPARE(HookHandle(), hook);
    QCOMPARE(CurrentHelper(), form.helper);
}

void tst_FocusHelper::mainWindowHelper()
{
    // The designed main window creates its own helper, PFocusHelper1, with lime colour and
    // kMainWindowSet; it becomes current without being activated.
    TfSYS_HID form;
    TPFocusHelper* h = form.PFocusHelper1;
    QVERIFY(h);
    QCOMPARE(h->parent(), &form);
    QCOMPARE(h->Active(), true);
    QCOMPARE(h->Color(), QColor(0, 255, 0));
    QCOMPARE(h->Size(), 4);
    QCOMPARE(h->Blur(), 3);
    QCOMPARE(h->Rounding(), quint8(5));
    QCOMPARE(h->Opacity(), quint8(230));
    QVERIFY(h->Glyph().isNull());
    QCOMPARE(h->GlyphPosition(), gpAfterControl);
    QCOMPARE(h->ControlTag(), 0);
    QVERIFY(h->ExcludeControls().isEmpty());
    QVERIFY(h->IncludeControls() == kMainWindowSet);
    QCOMPARE(CurrentHelper(), h);

    form.pcTools->setCurrentWidget(form.tsGTranslator);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    struct Step {
        QWidget* target;
        bool frame;
    };
    // icbIdiomaO, btnTranslateO and ckbBorrar are framed; mmoOrigen and the tab bar are not, under
    // kMainWindowSet.
    const Step steps[] = {
        { form.tsGTranslator->icbIdiomaO, true },
        { form.tsGTranslator->mmoOrigen, false },
        { form.tsGTranslator->btnTranslateO, true },
        { form.pcTools->tabBar(), false },
        { form.tsGTranslator->ckbBorrar, true },
    };
    for (const Step& step : steps) {
        step.target->setFocus();
        QCOMPARE(QApplication::focusWidget(), step.target);
        QVERIFY2(framed(h) == step.frame, qPrintable(step.target->objectName()));
        if (step.frame)
            QCOMPARE(h->FocusWindow()->geometry(), frameAround(TPFocusHelper::FocusRect(step.target)));
    }
    form.pcTools->setCurrentWidget(form.tsConfigurar);
    // After switching pages, a control on the other page is framed by the same helper.
    form.tsConfigurar->eIM->setFocus();
    QVERIFY(framed(h));
    QCOMPARE(h->FocusControl(), form.tsConfigurar->eIM);
}

QTEST_MAIN(tst_FocusHelper)
#include "tst_focushelper.moc"
