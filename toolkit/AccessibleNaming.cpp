/*
 * Replaces Qt's accessible interfaces for some widgets with its own, through a factory that mostly
 * chooses by the marker properties the public functions set. Marked combo boxes, their drop-down
 * lists and entries, every tab bar and its tabs, scroll-area viewports, live status labels,
 * widgets given a role and the application object each get an interface that changes the focus,
 * visibility or name Qt would report. Entries and tabs have no QObject: their list or bar creates
 * each one when first asked, registers it, keeps its id by position and deletes it when the list
 * or bar interface goes. A filter on each marked box's popup frame records whether the list is
 * open and announces changes through Qt and directly on the AT-SPI bus.
 */
#include "AccessibleNaming.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QWindow>

// An object on the accessibility bus as AT-SPI names it: its connection and path.
struct AtSpiReference {
    // The unique name of the connection that serves the object; it is always filled from the
    // bridge connection's baseService() below.
    QString service;
    QDBusObjectPath path;
};
// Lets the reference travel in a QVariant and be registered with qDBusRegisterMetaType in
// announceOnAtSpi.
Q_DECLARE_METATYPE(AtSpiReference)

QDBusArgument& operator<<(QDBusArgument& argument, const AtSpiReference& reference)
{
    // Written as a D-Bus structure of a string and an object path, the (so) shape AT-SPI uses for
    // object references.
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AtSpiReference& reference)
{
    // Reads the fields in the same order operator<< writes them; changing one without the other
    // breaks the marshalling.
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

namespace vexa {

namespace {

    // Dynamic property names. The public functions set the first three and the factory reads them;
    // ExpansionWatcher writes the open flag and NamedComboBoxAccessible reads it.
    const char* const kNamedProperty = "vexaNamedComboBox";
    const char* const kLiveStatusProperty = "vexaLiveStatus";
    const char* const kRoleProperty = "vexaAccessibleRole";
    const char* const kOpenProperty = "vexaListOpen";

    // The marked combo box a drop-down list belongs to, if any. Asked while
    // the list is being made, so it must not ask the box for its list.
    QComboBox* markedOwner(QObject* list)
    {
        // Only the nearest combo box among the ancestors decides: if it is unmarked, no higher box
        // is tried and the list keeps Qt's interface.
        for (QObject* o = list->parent(); o; o = o->parent()) {
            if (auto* box = qobject_cast<QComboBox*>(o))
                return box->property(kNamedProperty).toBool() ? box : nullptr;
        }
        return nullptr;
    }

    // One entry of a marked combo box. Qt's own entries report the chosen one
    // focused and every one showing also while the list is closed, so each
    // closed list on any page would claim the keyboard focus.
    class EntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
    public:
        // m_row is a row of the box's model under its root index and in its model column; both
        // pointers are guarded, so a deleted list or box makes the entry invalid instead of
        // dangling.
        EntryAccessible(QAbstractItemView* list, QComboBox* box, int row)
            : m_list(list)
            , m_box(box)
            , m_row(row)
        {
        }

        // Also becomes invalid when the box shrinks: with 3 items, the entry for row 3 reports
        // itself invalid. Having no object, the entry is reachable only through its registered id.
        bool isValid() const override { return m_list && m_box && m_row < m_box->count(); }
        QObject* object() const override { return nullptr; }
        QWindow* window() const override { return m_list->window()->windowHandle(); }

        // For a marked box, the list's interface is the EntryListAccessible the factory makes.
        QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
        QAccessibleInterface* child(int) const override { return nullptr; }
        int childCount() const override { return 0; }
        int indexOfChild(const QAccessibleInterface*) const override { return -1; }
        QAccessibleInterface* childAt(int, int) const override { return nullptr; }

        QString text(QAccessible::Text t) const override
        {
            switch (t) {
            case QAccessible::Name:
                // Named by the item's text and described by the item's tooltip data; other texts
                // are empty.
                return m_box->itemText(m_row);
            case QAccessible::Description:
                return m_box->itemData(m_row, Qt::ToolTipRole).toString();
            default:
                return QString();
            }
        }
        void setText(QAccessible::Text, const QString&) override { }
        QRect rect() const override
        {
            // A closed list gives an empty rectangle, so no entry claims a place on screen. Open,
            // the item's rectangle moves from viewport to screen coordinates: an item at (0, 40)
            // in a viewport whose origin is at (300, 200) gives (300, 240).
            if (!isOpen())
                return {};
            return m_list->visualRect(index()).translated(m_list->viewport()->mapToGlobal(QPoint()));
        }
        QAccessible::Role role() const override { return QAccessible::ListItem; }
        QAccessible::State state() const override
        {
            QAccessible::State s;
            s.selectable = true;
            s.focusable = true;
            // Closed, the entry is hidden and offscreen, selected only if it is the box's current
            // row, and never focused.
            if (!isOpen()) {
                s.invisible = true;
                s.offscreen = true;
                s.selected = m_row == m_box->currentIndex();
                return s;
            }
            // Open, selection comes from the view's selection model, and focus needs both the
            // list's keyboard focus and its current index on this row.
            s.selected = m_list->selectionModel()->isSelected(index());
            s.focused = m_list->hasFocus() && m_list->currentIndex() == index();
            return s;
        }

        void* interface_cast(QAccessible::InterfaceType type) override
        {
            // Only the action interface is offered; any other interface type gives null.
            return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
        }
        QStringList actionNames() const override { return { pressAction() }; }
        void doAction(const QString& action) override
        {
            // Any action but press is ignored; press makes this row the box's current one and then
            // closes the list.
            if (action != pressAction())
                return;
            m_box->setCurrentIndex(m_row);
            m_box->hidePopup();
        }
        QStringList keyBindingsForAction(const QString&) const override { return {}; }

    private:
        // Open means the list view is visible, which follows its popup frame being shown.
        bool isOpen() const { return m_list->isVisible(); }
        QModelIndex index() const
        {
            // Uses the box's model column and root index so the index names the item the box shows
            // for m_row.
            return m_box->model()->index(m_row, m_box->modelColumn(), m_box->rootModelIndex());
        }

        QPointer<QAbstractItemView> m_list;
        QPointer<QComboBox> m_box;
        int m_row;
    };

    // The drop-down list of a marked combo box: its entries and nothing else.
    class EntryListAccessible final : public QAccessibleWidget {
    public:
        EntryListAccessible(QAbstractItemView* list, QComboBox* box)
            : QAccessibleWidget(list, QAccessible::List)
            , m_box(box)
        {
        }
        // Entries made by child() live in QAccessible's registry; this deletes them by id when the
        // list's interface goes.
        ~EntryListAccessible() override
        {
            for (const QAccessible::Id id : std::as_const(m_entries))
                QAccessible::deleteAccessibleInterface(id);
        }

        // Follows the box's row count, and is zero once the box is gone.
        int childCount() const override { return m_box ? m_box->count() : 0; }
        QAccessibleInterface* child(int index) const override
        {
            if (index < 0 || index >= childCount())
                return nullptr;
            // Each row's entry is made once and then found by its id, so child(2) asked twice
            // returns the same pointer, which indexOfChild depends on.
            if (const auto it = m_entries.constFind(index); it != m_entries.cend())
                return QAccessible::accessibleInterface(*it);
            auto* entry = new EntryAccessible(static_cast<QAbstractItemView*>(widget()), m_box, index);
            m_entries.insert(index, QAccessible::registerAccessibleInterface(entry));
            return entry;
        }
        int indexOfChild(const QAccessibleInterface* child) const override
        {
            // Only entries already handed out by child() can be found; any other interface gives
            // -1.
            for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
                if (QAccessible::accessibleInterface(it.value()) == child)
                    return it.key();
            }
            return -1;
        }
        QAccessibleInterface* childAt(int x, int y) const override
        {
            const auto* list = static_cast<const QAbstractItemView*>(widget());
            // x and y are screen coordinates, mapped into the viewport; a closed list has nothing
            // at any point.
            if (!list->isVisible())
                return nullptr;
            const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(QPoint(x, y)));
            return index.isValid() ? child(index.row()) : nullptr;
        }
        QAccessibleInterface* focusChild() const override
        {
            const auto* list = static_cast<const QAbstractItemView*>(widget());
            // With no current index the row is -1, and child(-1) returns null, so no entry is
            // reported focused.
            return list->isVisible() && list->hasFocus() ? child(list->currentIndex().row()) : nullptr;
        }

    private:
        QPointer<QComboBox> m_box;
        // Mutable because child() is const yet creates entries on first use; maps row to
        // registered id.
        mutable QHash<int, QAccessible::Id> m_entries;
    };

    // A caption as read out: "&&" is an ampersand, a single "&" marks the
    // access key and is not read.
    QString withoutAccessKey(const QString& caption)
    {
        QString text;
        text.reserve(caption.size());
        for (qsizetype i = 0; i < caption.size(); ++i) {
            // On "&" the index moves past it and the next character is copied as it is: "&Save"
            // reads "Save", "Fish && Chips" reads "Fish & Chips", and a trailing "&" is dropped.
            if (caption.at(i) == u'&' && ++i == caption.size())
                break;
            text += caption.at(i);
        }
        return text;
    }

    // One tab of a tab bar. Qt's own tabs report the current one focused
    // whether or not the tab bar has the keyboard, so it claimed the focus
    // beside the control that had it.
    class TabAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
    public:
        TabAccessible(QTabBar* bar, int index)
            : m_bar(bar)
            , m_index(index)
        {
        }

        // Valid while the bar exists and still has a tab at m_index; the tab has no QObject of its
        // own.
        bool isValid() const override { return m_bar && m_index < m_bar->count(); }
        QObject* object() const override { return nullptr; }
        QWindow* window() const override { return m_bar->window()->windowHandle(); }

        QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar); }
        QAccessibleInterface* child(int) const override { return nullptr; }
        int childCount() const override { return 0; }
        int indexOfChild(const QAccessibleInterface*) const override { return -1; }
        QAccessibleInterface* childAt(int, int) const override { return nullptr; }

        QString text(QAccessible::Text t) const override
        {
            switch (t) {
            case QAccessible::Name: {
                // An accessible tab name set on the bar wins; otherwise the visible text, without
                // its access key marker.
                const QString name = m_bar->accessibleTabName(m_index);
                return name.isEmpty() ? withoutAccessKey(m_bar->tabText(m_index)) : name;
            }
            case QAccessible::Description:
                return m_bar->tabToolTip(m_index);
            default:
                return QString();
            }
        }
        void setText(QAccessible::Text, const QString&) override { }
        // The tab's rectangle moves from bar to screen coordinates.
        QRect rect() const override { return m_bar->tabRect(m_index).translated(m_bar->mapToGlobal(QPoint())); }
        QAccessible::Role role() const override { return QAccessible::PageTab; }
        QAccessible::State state() const override
        {
            QAccessible::State s;
            s.selectable = true;
            s.focusable = true;
            s.selected = m_index == m_bar->currentIndex();
            s.focused = s.selected && m_bar->hasFocus();
            s.disabled = !m_bar->isEnabled() || !m_bar->isTabEnabled(m_index);
            s.invisible = !m_bar->isVisible() || !m_bar->isTabVisible(m_index);
            // A tab scrolled out of the bar is offscreen: in a bar 200 wide, a tab spanning x 220
            // to 300 does not meet the bar's rectangle.
            s.offscreen = s.invisible || !m_bar->rect().intersects(m_bar->tabRect(m_index));
            return s;
        }

        void* interface_cast(QAccessible::InterfaceType type) override
        {
            return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
        }
        QStringList actionNames() const override { return { pressAction() }; }
        void doAction(const QString& action) override
        {
            // Press makes this tab current; other action names do nothing.
            if (action == pressAction())
                m_bar->setCurrentIndex(m_index);
        }
        QStringList keyBindingsForAction(const QString&) const override { return {}; }

    private:
        QPointer<QTabBar> m_bar;
        int m_index;
    };

    // A tab bar: its tabs, then its scroll buttons.
    class TabBarAccessible final : public QAccessibleWidget {
    public:
        explicit TabBarAccessible(QTabBar* bar)
            : QAccessibleWidget(bar, QAccessible::PageTabList)
        {
        }
        ~TabBarAccessible() override
        {
            // Tabs made by child() are deleted from the registry by id along with the bar's
            // interface.
            for (const QAccessible::Id id : std::as_const(m_tabs))
                QAccessible::deleteAccessibleInterface(id);
        }

        QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }
        // Every direct child widget of the bar is counted as a button, after the tabs.
        QList<QWidget*> buttons() const { return bar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); }

        // With 3 tabs and 2 direct child widgets there are 5 children; indices 3 and 4 are the
        // widgets.
        int childCount() const override { return bar()->count() + int(buttons().size()); }
        QAccessibleInterface* child(int index) const override
        {
            if (index < 0)
                return nullptr;
            if (index >= bar()->count()) {
                const QList<QWidget*> list = buttons();
                // Indices past the tabs are counted into the button list; past its end the result
                // is null.
                const int button = index - bar()->count();
                return button < list.size() ? QAccessible::queryAccessibleInterface(list.at(button)) : nullptr;
            }
            if (const auto it = m_tabs.constFind(index); it != m_tabs.cend())
                return QAccessible::accessibleInterface(*it);
            auto* tab = new TabAccessible(bar(), index);
            m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
            return tab;
        }
        int indexOfChild(const QAccessibleInterface* child) const override
        {
            if (!child)
                return -1;
            // Only buttons have an object, since tabs report none, so an object settles which half
            // of the children to search.
            if (child->object()) {
                const int button = int(buttons().indexOf(child->object()));
                return button < 0 ? -1 : bar()->count() + button;
            }
            for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it) {
                if (QAccessible::accessibleInterface(it.value()) == child)
                    return it.key();
            }
            return -1;
        }
        QAccessibleInterface* focusChild() const override
        {
            // Only while the bar has the keyboard; with no tabs the current index is -1 and
            // child() gives null.
            return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
        }

    private:
        // Keyed by tab position, not by tab identity.
        mutable QHash<int, QAccessible::Id> m_tabs;
    };

    // The area a scroll area draws its content on. Its focus goes to the
    // scroll area, and Qt's own interface then reports it focused beside the
    // text box it belongs to.
    class ViewportAccessible final : public QAccessibleWidget {
    public:
        explicit ViewportAccessible(QWidget* viewport)
            : QAccessibleWidget(viewport)
        {
        }

        QAccessible::State state() const override
        {
            // Focus is decided only by whether the viewport itself is the application's focus
            // widget, replacing what QAccessibleWidget reports.
            QAccessible::State s = QAccessibleWidget::state();
            s.focused = QApplication::focusWidget() == widget();
            return s;
        }
    };

    bool isViewport(const QWidget* widget)
    {
        // A widget without a parent gives no scroll area and so is no viewport.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
        return area && area->viewport() == widget;
    }

    // Qt's bridge to AT-SPI passes on a few state changes, not "expanded":
    // the event goes out here, on the bridge's own connection and with its
    // paths for objects, so that a screen reader takes it for the program's.
    void announceOnAtSpi(QAccessibleInterface* iface, const QString& state, bool on)
    {
        // Refers to an existing connection by name; when no such connection is open it is not
        // connected and nothing is sent.
        const QDBusConnection bus(QStringLiteral("a11y"));
        if (!iface || !bus.isConnected())
            return;
        // The static makes the registration happen once, on the first call that reaches this line.
        static const QMetaType registered = qDBusRegisterMetaType<AtSpiReference>();
        Q_UNUSED(registered);
        // Built from Qt's unique id for the interface: an id of 42 gives
        // "/org/a11y/atspi/accessible/42".
        const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(iface));
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
        // The state name, 1 or 0 for on or off, a zero, the object's own reference wrapped in a
        // variant, and a reference to the application root on the same connection.
        signal << state << int(on) << 0
               << QVariant::fromValue(
                      QDBusVariant(QVariant::fromValue(AtSpiReference { bus.baseService(), QDBusObjectPath(path) })))
               << QVariant::fromValue(AtSpiReference {
                      bus.baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root")) });
        bus.send(signal);
    }

    // Notes on a marked combo box whether its list is open, as its frame is
    // shown and hidden, and tells assistive technology of each change.
    class ExpansionWatcher final : public QObject {
    public:
        // Parented to the box, so the watcher is deleted with it.
        ExpansionWatcher(QComboBox* box, QWidget* popup)
            : QObject(box)
            , m_box(box)
        {
            popup->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            const bool open = event->type() == QEvent::Show;
            // Only Show and Hide count, and only when they change the stored flag: two Show events
            // in a row announce one opening.
            if ((open || event->type() == QEvent::Hide) && m_box->property(kOpenProperty).toBool() != open) {
                m_box->setProperty(kOpenProperty, open);
                QAccessible::State changed;
                // Both flags are marked changed, since opening or closing switches expanded and
                // collapsed together.
                changed.expanded = true;
                changed.collapsed = true;
                QAccessibleStateChangeEvent stateChange(m_box, changed);
                QAccessible::updateAccessibility(&stateChange);
                // The Qt event always goes out; the direct AT-SPI signal only while accessibility
                // is active.
                if (QAccessible::isActive())
                    announceOnAtSpi(QAccessible::queryAccessibleInterface(m_box), QStringLiteral("expanded"), open);
            }
            // Events are only watched, never consumed.
            return QObject::eventFilter(watched, event);
        }

    private:
        QComboBox* m_box;
    };

    class NamedComboBoxAccessible final : public QAccessibleWidget {
    public:
        explicit NamedComboBoxAccessible(QComboBox* box)
            : QAccessibleWidget(box, QAccessible::ComboBox)
        {
        }

        QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

        QAccessible::State state() const override
        {
            QAccessible::State s = QAccessibleWidget::state();
            s.expandable = true;
            // Before the first Show the property is unset and reads false, so a box starts
            // collapsed.
            s.expanded = box()->property(kOpenProperty).toBool();
            s.collapsed = !s.expanded;
            return s;
        }

        QString text(QAccessible::Text t) const override
        {
            switch (t) {
            case QAccessible::Name:
                // The name comes from the accessible name, the current text is the value.
                return box()->accessibleName();
            case QAccessible::Value:
                return box()->currentText();
            default:
                return QAccessibleWidget::text(t);
            }
        }

        // The drop-down list holds the entries, as in Qt's own combo box.
        int childCount() const override { return 1; }
        QAccessibleInterface* child(int index) const override
        {
            if (index != 0)
                return nullptr;
            // The only child is the view's interface, which the factory makes an
            // EntryListAccessible since the view's nearest combo box is this marked one.
            return QAccessible::queryAccessibleInterface(box()->view());
        }
        int indexOfChild(const QAccessibleInterface* child) const override
        {
            return child && child->object() == box()->view() ? 0 : -1;
        }

        QStringList actionNames() const override
        {
            // Opening the list is offered first, before the inherited actions.
            return QStringList { showMenuAction() } + QAccessibleWidget::actionNames();
        }
        void doAction(const QString& action) override
        {
            // showMenu opens the drop-down; other actions go to the inherited handler.
            if (action == showMenuAction())
                box()->showPopup();
            else
                QAccessibleWidget::doAction(action);
        }
    };

    class LiveStatusAccessible final : public QAccessibleWidget {
    public:
        explicit LiveStatusAccessible(QLabel* label)
            : QAccessibleWidget(label, QAccessible::Notification)
        {
        }

        QString text(QAccessible::Text t) const override
        {
            const QLabel* label = static_cast<QLabel*>(widget());
            switch (t) {
            case QAccessible::Name:
                // Named by its text while it has one and by its accessible name otherwise; the
                // accessible name is also the description, and the text the value.
                return label->text().isEmpty() ? label->accessibleName() : label->text();
            case QAccessible::Description:
                return label->accessibleName();
            case QAccessible::Value:
                return label->text();
            default:
                return QAccessibleWidget::text(t);
            }
        }

        QAccessible::State state() const override
        {
            QAccessible::State s = QAccessibleWidget::state();
            // Empty text hides the label from assistive technology even while the widget is shown.
            s.invisible = s.invisible || static_cast<QLabel*>(widget())->text().isEmpty();
            return s;
        }
    };

    class RoleAccessible final : public QAccessibleWidget {
    public:
        RoleAccessible(QWidget* widget, QAccessible::Role role)
            : QAccessibleWidget(widget, role)
        {
        }

        QString text(QAccessible::Text t) const override
        {
            // Checked in this order: a Window without an accessible name is named by its title, so
            // a label given the Window role reads its title, not its text.
            if (t == QAccessible::Name && role() == QAccessible::Window && widget()->accessibleName().isEmpty())
                return widget()->windowTitle();
            // A label with no accessible name is named by its text; anything else falls to the
            // default.
            if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
                if (const auto* label = qobject_cast<const QLabel*>(widget()))
                    return label->text();
            return QAccessibleWidget::text(t);
        }
    };

    // The application's windows as a screen reader sees them. The browser
    // engine's views each keep an offscreen window of their own (titled
    // "Offscreen", never shown on screen): those are left out.
    class ApplicationAccessible final : public QAccessibleApplication {
    public:
        // The list of windows is built afresh on each call, so counts and indices follow windows
        // as they come and go.
        int childCount() const override { return int(windows().size()); }
        int indexOfChild(const QAccessibleInterface* child) const override
        {
            return child ? int(windows().indexOf(child->object())) : -1;
        }
        QAccessibleInterface* child(int index) const override
        {
            const QObjectList list = windows();
            return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
        }

    private:
        static QObjectList windows()
        {
            QObjectList list;
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                // Popups, the desktop and windows not yet created on the platform are skipped;
                // each window left counts through its root's object.
                if (window->type() == Qt::Popup || window->type() == Qt::Desktop || !window->handle())
                    continue;
                if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object())
                    list << root->object();
            }
            return list;
        }
    };

    QAccessibleInterface* factory(const QString& className, QObject* object)
    {
        // Checked in order: the application object, then only widgets. Returning null lets the
        // next factory answer.
        if (object && object == QCoreApplication::instance() && className == QLatin1String("QApplication"))
            return new ApplicationAccessible;
        if (!object || !object->isWidgetType())
            return nullptr;
        auto* widget = static_cast<QWidget*>(object);
        // The marked combo box test comes before the item view test, which in turn catches any
        // view whose nearest combo box is marked.
        if (className == QLatin1String("QComboBox") && object->property(kNamedProperty).toBool())
            return new NamedComboBoxAccessible(static_cast<QComboBox*>(widget));
        // Only widgets reported with the plain class name QWidget can be taken for viewports.
        if (className == QLatin1String("QWidget") && isViewport(widget))
            return new ViewportAccessible(widget);
        // Every tab bar gets our interface, marked or not.
        if (className == QLatin1String("QTabBar"))
            return new TabBarAccessible(static_cast<QTabBar*>(widget));
        if (auto* list = qobject_cast<QAbstractItemView*>(widget)) {
            if (QComboBox* box = markedOwner(list))
                return new EntryListAccessible(list, box);
        }
        if (className == QLatin1String("QLabel") && object->property(kLiveStatusProperty).toBool())
            return new LiveStatusAccessible(static_cast<QLabel*>(widget));
        const QVariant role = object->property(kRoleProperty);
        // Any widget with the role property gets a RoleAccessible, so this comes last to let the
        // kinds above win.
        if (role.isValid())
            return new RoleAccessible(widget, QAccessible::Role(role.toInt()));
        return nullptr;
    }

} // namespace

void installAccessibility()
{
    // The application object installs Qt's own factory when it starts, and
    // the newest factory is asked first: ours must come after it, whenever
    // and however often this is called.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Without a QApplication nothing is installed, and a warning is logged.
        qWarning("vexa::installAccessibility: no application object yet; nothing installed");
        return;
    }
    // Removing first means repeated calls leave one copy of the factory, placed newest.
    QAccessible::removeFactory(factory);
    QAccessible::installFactory(factory);
}

void nameComboBoxForScreenReaders(QComboBox* box)
{
    installAccessibility();
    // A box already marked is left alone, so it never gets a second watcher.
    if (box->property(kNamedProperty).toBool())
        return;
    box->setProperty(kNamedProperty, true);
    // The list's frame, which the box shows and hides as it opens and closes.
    new ExpansionWatcher(box, box->view()->parentWidget());
}

void makeLiveStatus(QLabel* label)
{
    installAccessibility();
    label->setProperty(kLiveStatusProperty, true);
}

void setStatusText(QLabel* label, const QString& text)
{
    // Whether the label had text before decides below if a hide must be announced.
    const bool wasShown = !label->text().isEmpty();
    label->setText(text);
    QAccessibleEvent named(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    // A notification is read out when it appears: each new text appears anew.
    if (!text.isEmpty() || wasShown) {
        // "" to "Saved" sends a show, "Saved" to "" a hide, and "" to "" only the name change.
        QAccessibleEvent shown(label, text.isEmpty() ? QAccessible::ObjectHide : QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    installAccessibility();
    // Stored as an int; the factory turns it back into a role.
    widget->setProperty(kRoleProperty, int(role));
}

} // namespace vexa
