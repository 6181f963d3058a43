#pragma once

#include "SpellContextMenu.h"
#include "SpellDictionaryFiles.h"

#include <QHash>
#include <QObject>

class IgnoredWords;
class QComboBox;
class QPlainTextEdit;
class SpellDictionaries;
class SpellHighlighter;

// Spelling marks and suggestions for the window's text boxes, each box in
// the language of its list or in a fixed one. One dictionary per language
// and one list of ignored words serve every box; one switch turns all marks
// on and off.
class SpellCheck final : public QObject {
    Q_OBJECT
public:
    explicit SpellCheck(QObject* parent, const QString& dictionaryDirectory = vexa::systemSpellDictionaryDirectory());
    // With dictionaries that others use too; they must outlive it.
    SpellCheck(SpellDictionaries* dictionaries, QObject* parent);

    // The box follows the language entry selected in the list.
    void attach(QPlainTextEdit* box, QComboBox* languageList);
    void attach(QPlainTextEdit* box, const QString& language);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // "Sinónimos" in every box's context menu.
    void setSynonymSource(const SpellContextMenu::SynonymSource& source);

    SpellDictionaries* dictionaries() const { return m_dictionaries; }
    IgnoredWords* ignoredWords() const { return m_ignored; }
    SpellHighlighter* highlighter(const QPlainTextEdit* box) const { return m_highlighters.value(box); }
    SpellContextMenu* contextMenu(const QPlainTextEdit* box) const { return m_menus.value(box); }

private:
    SpellHighlighter* attachBox(QPlainTextEdit* box);

    SpellDictionaries* m_dictionaries;
    IgnoredWords* m_ignored;
    bool m_active = true;
    SpellContextMenu::SynonymSource m_synonyms;
    QHash<const QPlainTextEdit*, SpellHighlighter*> m_highlighters;
    QHash<const QPlainTextEdit*, SpellContextMenu*> m_menus;
};
