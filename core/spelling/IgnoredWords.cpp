/*
 * Stores each ignored word together with its case variants in one set, so contains() is an exact
 * lookup.
 */
#include "IgnoredWords.h"

void IgnoredWords::add(const QString& word)
{
    if (word.isEmpty() || m_forms.contains(word))
        return;
    m_forms.insert(word);
    // Example: "vexa" also adds "VEXA" and "Vexa", "Madrid" adds "MADRID", and "McKay" adds
    // nothing more.
    if (word == word.toLower()) {
        m_forms.insert(word.toUpper());
        QString capitalised = word;
        capitalised.replace(0, 1, word.left(1).toUpper());
        m_forms.insert(capitalised);
    } else if (word.mid(1) == word.mid(1).toLower()) {
        m_forms.insert(word.toUpper());
    }
    emit added(word);
}

bool IgnoredWords::contains(const QString& word) const { return m_forms.contains(word); }
