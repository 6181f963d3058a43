#pragma once

#include <QAccessible>

class QComboBox;
class QLabel;
class QString;
class QWidget;

namespace vexa {

// Puts our accessible interfaces before Qt's own. Needs the application
// object, which installs Qt's; every call after it puts ours first again, so
// that calling it more than once never does harm. The application object
// and the calls below call it.
void installAccessibility();

// On Linux Qt names a combo box after its current text, so two lists on the
// same language would sound alike and neither would say what it is for. A
// combo box marked here is named by its accessible name; its entries are its
// drop-down list's items (described by their tooltips), the chosen one
// selected, shown (and the current one focused) only while the list is open,
// and its entry is read as its value. It says whether its list is open
// (expanded or collapsed) and announces each opening and closing.
void nameComboBoxForScreenReaders(QComboBox* box);

// A label whose changes a screen reader announces as they happen: it is a
// notification, named by its text while it has one (by its accessible name
// otherwise), shown to assistive technology only while it has text.
void makeLiveStatus(QLabel* label);
// Sets the text of a live status label and tells assistive technology.
void setStatusText(QLabel* label, const QString& text);

// Gives a widget a role of our choosing, such as Link for a label that opens
// an address or Window for a window of our own; a Window is named by its title.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace vexa
