#pragma once

class QComboBox;

namespace vexa {

// On Linux Qt names a combo box after its current text, so two lists on the
// same language would sound alike and neither would say what it is for. A
// combo box marked here is named by its accessible name; its entry is read as
// its value.
void nameComboBoxForScreenReaders(QComboBox* box);

} // namespace vexa
