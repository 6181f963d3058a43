#pragma once

#include <QStringList>

// Where the dictionary page looks a word up. The entries of its list on the
// settings page, in this order.
enum class DictionarySetting { Automatic, LocalOnly, RaeOnly };

namespace vexa {

QStringList dictionarySettingEntries();

} // namespace vexa
