#include "CKeysOnForm.h"

#include "ErrorGuard.h"
#include "Exception.h"
#include "TDBGrid.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace {

// Dynamic property of the window: the component that has its keys. A later
// component on the same window takes them over from an earlier one.
constexpr char kKeysOwner[] = "keysOnForm";
// Dynamic property of a button while a key runs its click handler.
constexpr char kClickSender[] = "keysOnFormClickSender";

constexpr quint16 kEnter = 13;
constexpr quint16 kEscape = 27;
constexpr quint16 kLeft = 37;
constexpr quint16 kRight = 39;
constexpr quint16 kF1 = 112;

constexpr Qt::KeyboardModifiers kShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

QObject* checkedOwner(QObject* owner)
{
    if (!owner || !owner->isWidgetType() || !static_cast<QWidget*>(owner)->isWindow())
        throw Exception(QStringLiteral("El Owner debe ser un Form"));
    return owner;
}

// The keys the handlers know; 0 for the rest, which are left alone.
quint16 virtualKeyCode(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return kF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape:
        return kEscape;
    case Qt::Key_Left:
        return kLeft;
    case Qt::Key_Right:
        return kRight;
    default:
        return 0;
    }
}

// Class names compare ignoring case, and exactly: a subclass under a name of
// its own is another class.
bool isClass(const QObject* object, const char* name)
{
    return QLatin1String(object->metaObject()->className()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Multi-line text, list, tree and grid controls, where Enter keeps its meaning.
bool keepsEnter(const QWidget* control)
{
    static const char* const names[] = { "QPlainTextEdit", "QTextEdit", "TDBGrid", "QTableView", "QTableWidget",
        "QTreeView", "QTreeWidget", "QListView", "QListWidget" };
    for (const char* name : names) {
        if (isClass(control, name))
            return true;
    }
    return false;
}

QWidget* finalFocusProxy(QWidget* w)
{
    while (w->focusProxy())
        w = w->focusProxy();
    return w;
}

// The widget that stands for w in the tab chain: the outermost ancestor in
// the window whose focus proxy leads to w, as a web view does for its inner
// widget; else w itself.
QWidget* chainOwner(QWidget* w, const QWidget* window)
{
    QWidget* owner = w;
    for (QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget()) {
        if (finalFocusProxy(a) == w)
            owner = a;
    }
    return owner;
}

bool isTabStop(QWidget* w, const QWidget* window)
{
    if (w == window || w->window() != window || chainOwner(w, window) != w)
        return false;
    QWidget* target = finalFocusProxy(w);
    // A proxy outside w is a tab stop of its own.
    if (target != w && !w->isAncestorOf(target))
        return false;
    return (target->focusPolicy() & Qt::TabFocus) && target->isEnabled() && w->isVisibleTo(window)
        && target->isVisibleTo(window);
}

// The window's next or previous tab stop gets the focus, wrapping at the ends.
void moveFocus(QWidget* form, bool forward)
{
    if (!form)
        return;
    QWidget* start = form->focusWidget() ? chainOwner(form->focusWidget(), form) : form;
    QWidget* w = start;
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (isTabStop(w, form)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (w != start);
}

QWidget* activeControl(QObject* sender)
{
    auto* form = qobject_cast<QWidget*>(sender);
    QWidget* focused = form ? form->focusWidget() : nullptr;
    return focused ? chainOwner(focused, form) : nullptr;
}

} // namespace

TKeysOnForm::TKeysOnForm(QObject* AOwner)
    : QObject(checkedOwner(AOwner))
    , FParentForm(static_cast<QWidget*>(AOwner))
    , m_keyForm(static_cast<QWidget*>(AOwner))
{
    m_keyForm->setProperty(kKeysOwner, QVariant::fromValue<QObject*>(this));
    // Key events go to the focused control first and reach the window only if
    // the control ignores them: only an application-wide filter sees them
    // before the control. Qt drops the filter when the component is destroyed.
    QCoreApplication::instance()->installEventFilter(this);
}

void TKeysOnForm::setCloseOnEscape(bool value)
{
    FCloseOnEscape = value;
    if (FCloseOnEscape)
        FEscapeButton = nullptr;
}

QPushButton* TKeysOnForm::EscapeButton() const { return FEscapeButton; }

void TKeysOnForm::setEscapeButton(QPushButton* value)
{
    FEscapeButton = value;
    if (FEscapeButton)
        FCloseOnEscape = false;
}

QWidget* TKeysOnForm::FunctionKeyButton(int index) const
{
    return index >= 1 && index <= FunctionKeyCount ? FFunctionKeysButton[index - 1].data() : nullptr;
}

void TKeysOnForm::setFunctionKeyButton(int index, QWidget* control)
{
    if (index < 1 || index > FunctionKeyCount)
        return;
    FFunctionKeysButton[index - 1] = control;
    if (control)
        FOnFunctionKeys[index - 1] = nullptr;
}

TKeyEvent TKeysOnForm::OnFunctionKey(int index) const
{
    return index >= 1 && index <= FunctionKeyCount ? FOnFunctionKeys[index - 1] : TKeyEvent();
}

void TKeysOnForm::setOnFunctionKey(int index, TKeyEvent handler)
{
    if (index < 1 || index > FunctionKeyCount)
        return;
    FOnFunctionKeys[index - 1] = std::move(handler);
    if (FOnFunctionKeys[index - 1])
        FFunctionKeysButton[index - 1] = nullptr;
}

QObject* TKeysOnForm::clickSender(const QObject* button)
{
    QObject* sender = button ? button->property(kClickSender).value<QObject*>() : nullptr;
    return sender ? sender : const_cast<QObject*>(button);
}

void TKeysOnForm::HandleKeyPress(QObject* Sender, QChar& Key)
{
    if (Key.unicode() != kEnter)
        return;

    if (FEnterAsTab) {
        try {
            QWidget* active = activeControl(Sender);
            if (active && !keepsEnter(active))
                moveFocus(FParentForm, !shiftDown());
        } catch (const EDatabaseError&) {
        }
    }

    // Anew: Enter as Tab may just have moved the focus into a grid.
    if (FEnterAsTabInDBGrid) {
        try {
            auto* grid = qobject_cast<TDBGrid*>(activeControl(Sender));
            if (grid && isClass(grid, "TDBGrid") && grid->objectName() != QLatin1String("dbgInformes")
                && grid->dataSetOpen()) {
                const int last = grid->fieldCount() - 1;
                if (shiftDown()) {
                    if (grid->selectedIndex() > 0) {
                        grid->setSelectedIndex(grid->selectedIndex() - 1);
                    } else {
                        grid->priorRecord();
                        grid->setSelectedIndex(last);
                    }
                } else {
                    if (grid->selectedIndex() < last) {
                        grid->setSelectedIndex(grid->selectedIndex() + 1);
                    } else {
                        grid->nextRecord();
                        grid->setSelectedIndex(0);
                    }
                }
            }
        } catch (...) {
        }
    }
}

void TKeysOnForm::HandleKeyUp(QObject* Sender, quint16& Key, Qt::KeyboardModifiers Shift)
{
    // Handlers may destroy the component, even with its window.
    const QPointer<TKeysOnForm> self(this);

    if (Key == kEscape) {
        if (FCloseOnEscape && FParentForm)
            FParentForm->close();
        if (!self)
            return;
        if (FEscapeButton)
            runClickHandler(FEscapeButton);
        if (!self)
            return;
    }

    for (int index = 1; index <= FunctionKeyCount; ++index) {
        if (Key == kF1 + index - 1) {
            FireFunctionKey(index, Sender, Key, Shift);
            if (!self)
                return;
        }
    }

    const bool altOnly = (Shift & kShiftState) == Qt::AltModifier;
    if (Key == kLeft && FPriorControlOnALTLeft && altOnly)
        moveFocus(FParentForm, false);
    if (Key == kRight && FNextControlOnALTRight && altOnly)
        moveFocus(FParentForm, true);
}

void TKeysOnForm::FireFunctionKey(int Index, QObject* Sender, quint16& Key, Qt::KeyboardModifiers Shift)
{
    if (Shift & kShiftState)
        return;
    const QPointer<TKeysOnForm> self(this);
    // A copy: the handler may assign another one while it runs.
    if (const TKeyEvent handler = FOnFunctionKeys[Index - 1]) {
        handler(Sender, Key, Shift);
        if (!self)
            return;
    }
    if (QWidget* button = FFunctionKeysButton[Index - 1])
        runClickHandler(button);
}

void TKeysOnForm::runClickHandler(QWidget* control)
{
    // The click handlers are what is connected to clicked(). Emitting it runs
    // them even on a disabled or hidden button, without a click of its own.
    if (!qobject_cast<QPushButton*>(control) && !qobject_cast<QToolButton*>(control))
        return;
    auto* button = static_cast<QAbstractButton*>(control);
    struct SenderScope {
        QPointer<QAbstractButton> button;
        QVariant previous;
        ~SenderScope()
        {
            if (button)
                button->setProperty(kClickSender, previous);
        }
    } scope { button, button->property(kClickSender) };
    button->setProperty(kClickSender, QVariant::fromValue<QObject*>(this));
    emit button->clicked(button->isChecked());
}

bool TKeysOnForm::shiftDown() const
{
    return (m_eventModifiers ? *m_eventModifiers : QGuiApplication::keyboardModifiers()) & Qt::ShiftModifier;
}

bool TKeysOnForm::isFirstDelivery(QObject* watched, QEvent* event)
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    for (Delivery& d : m_deliveries) {
        if (d.event == event && d.type == event->type() && d.key == key->key() && d.modifiers == key->modifiers()
            && d.autoRepeat == key->isAutoRepeat() && d.timestamp == key->timestamp() && d.receiver
            && d.receiver->parent() == watched) {
            d.receiver = watched;
            return false;
        }
    }
    m_deliveries[m_nextDelivery]
        = { event, event->type(), key->key(), key->modifiers(), key->isAutoRepeat(), key->timestamp(), watched };
    m_nextDelivery = (m_nextDelivery + 1) % m_deliveries.size();
    return true;
}

bool TKeysOnForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (!m_keyForm || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_keyForm
        || m_keyForm->property(kKeysOwner).value<QObject*>() != this)
        return false;

    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers shift = key->modifiers() & kShiftState;
    quint16 code = 0;
    if (type == QEvent::KeyPress) {
        // Some controls give Alt+arrow presses a meaning of their own (a tab
        // bar turns the page, a web view goes back); here the release moves
        // the focus and the press does nothing.
        if (shift == Qt::AltModifier
            && ((key->key() == Qt::Key_Left && FPriorControlOnALTLeft)
                || (key->key() == Qt::Key_Right && FNextControlOnALTRight)))
            return true;
        // With Ctrl or Alt, Enter types no character.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (shift & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
    } else {
        code = key->isAutoRepeat() ? 0 : virtualKeyCode(key->key());
        if (!code)
            return false;
    }
    if (!isFirstDelivery(watched, event))
        return false;

    const QPointer<QObject> receiver(watched);
    const QPointer<TKeysOnForm> self(this);
    const std::optional<Qt::KeyboardModifiers> outer = m_eventModifiers;
    m_eventModifiers = shift;
    vexa::guarded([&] {
        if (type == QEvent::KeyPress) {
            QChar character(kEnter);
            HandleKeyPress(m_keyForm, character);
        } else {
            HandleKeyUp(m_keyForm, code, shift);
        }
    });
    if (self)
        m_eventModifiers = outer;
    // A receiver that a handler destroyed must not get the event.
    return !receiver;
}

#include "moc_CKeysOnForm.cpp"
