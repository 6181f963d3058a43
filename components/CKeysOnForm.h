#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <optional>

class QChar;
class QEvent;
class QPushButton;
class QWidget;

// A key handler: the sender, the key's virtual-key code (the handler may
// change it) and the Shift, Alt and Ctrl state.
using TKeyEvent = std::function<void(QObject* Sender, quint16& Key, Qt::KeyboardModifiers Shift)>;

// Keyboard conveniences for the window it is created on: Enter as Tab, Enter
// through a data grid, Escape, F1-F10 and focus moves with Alt+Left and
// Alt+Right. It sees the window's key events before the focused control does.
class TKeysOnForm final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool CloseOnEscape READ CloseOnEscape WRITE setCloseOnEscape)
    Q_PROPERTY(bool EnterAsTab READ EnterAsTab WRITE setEnterAsTab)
    Q_PROPERTY(bool EnterAsTabInDBGrid READ EnterAsTabInDBGrid WRITE setEnterAsTabInDBGrid)
    Q_PROPERTY(bool PriorControlOnALTLeft READ PriorControlOnALTLeft WRITE setPriorControlOnALTLeft)
    Q_PROPERTY(bool NextControlOnALTRight READ NextControlOnALTRight WRITE setNextControlOnALTRight)

public:
    // AOwner must be a window; anything else throws Exception before the
    // owner is touched.
    explicit TKeysOnForm(QObject* AOwner);

    static constexpr int FunctionKeyCount = 10;

    bool CloseOnEscape() const { return FCloseOnEscape; }
    void setCloseOnEscape(bool value);
    QPushButton* EscapeButton() const;
    void setEscapeButton(QPushButton* value);

    // index 1..10 for F1..F10; other indexes are ignored.
    QWidget* FunctionKeyButton(int index) const;
    void setFunctionKeyButton(int index, QWidget* control);
    TKeyEvent OnFunctionKey(int index) const;
    void setOnFunctionKey(int index, TKeyEvent handler);

    bool EnterAsTab() const { return FEnterAsTab; }
    void setEnterAsTab(bool value) { FEnterAsTab = value; }
    bool EnterAsTabInDBGrid() const { return FEnterAsTabInDBGrid; }
    void setEnterAsTabInDBGrid(bool value) { FEnterAsTabInDBGrid = value; }
    bool PriorControlOnALTLeft() const { return FPriorControlOnALTLeft; }
    void setPriorControlOnALTLeft(bool value) { FPriorControlOnALTLeft = value; }
    bool NextControlOnALTRight() const { return FNextControlOnALTRight; }
    void setNextControlOnALTRight(bool value) { FNextControlOnALTRight = value; }

    // Where Escape closes and focus moves go. The keys stay those of the
    // window the component was created on.
    QWidget* ParentForm() const { return FParentForm; }
    void setParentForm(QWidget* form) { FParentForm = form; }

    // The window's key handlers. Key is a character for the key press and a
    // virtual-key code (27 Escape, 37 Left, 39 Right, 112..121 F1..F10) for
    // the key release.
    void HandleKeyPress(QObject* Sender, QChar& Key);
    void HandleKeyUp(QObject* Sender, quint16& Key, Qt::KeyboardModifiers Shift);

    // Who clicked, for a handler connected to a button's clicked(): the
    // component while it runs the button's handler for a key, else the button.
    static QObject* clickSender(const QObject* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FireFunctionKey(int Index, QObject* Sender, quint16& Key, Qt::KeyboardModifiers Shift);
    void runClickHandler(QWidget* button);
    bool isFirstDelivery(QObject* watched, QEvent* event);
    bool shiftDown() const;

    QPointer<QWidget> FParentForm;
    bool FCloseOnEscape = false;
    QPointer<QPushButton> FEscapeButton;
    bool FEnterAsTab = false;
    bool FEnterAsTabInDBGrid = false;
    std::array<QPointer<QWidget>, FunctionKeyCount> FFunctionKeysButton;
    std::array<TKeyEvent, FunctionKeyCount> FOnFunctionKeys;
    bool FPriorControlOnALTLeft = false;
    bool FNextControlOnALTRight = false;

    QPointer<QWidget> m_keyForm;
    // The modifiers of the key event being handled, as the keyboard state
    // that goes with it.
    std::optional<Qt::KeyboardModifiers> m_eventModifiers;

    // Key events seen lately, to tell a new event from one that climbs from
    // the receiver to its parent because the receiver ignored it.
    struct Delivery {
        const QEvent* event = nullptr;
        int type = 0;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
        quint64 timestamp = 0;
        QPointer<QObject> receiver;
    };
    std::array<Delivery, 8> m_deliveries;
    std::size_t m_nextDelivery = 0;
};
