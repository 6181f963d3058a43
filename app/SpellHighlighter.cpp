#include "SpellHighlighter.h"

#include "IgnoredWords.h"
#include "SpellDictionaries.h"
#include "SpellDictionary.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <chrono>

namespace {
// How long a new language must stay before its dictionary is read: longer
// than the steps of a turning wheel or a held arrow key.
constexpr std::chrono::milliseconds kSettleTime { 300 };
}

SpellHighlighter::SpellHighlighter(QPlainTextEdit* box, SpellDictionaries* dictionaries, const IgnoredWords* ignored)
    : QSyntaxHighlighter(box->document())
    , m_box(box)
    , m_dictionaries(dictionaries)
    , m_ignored(ignored)
{
    m_format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    m_format.setUnderlineColor(Qt::red);
    box->installEventFilter(this);
    connect(dictionaries, &SpellDictionaries::ready, this, [this](const QString& code) {
        if (m_active && code == m_language)
            rehighlight();
    });
    connect(ignored, &IgnoredWords::added, this, &SpellHighlighter::rehighlightWord);
    m_settling.setSingleShot(true);
    m_settling.setInterval(kSettleTime);
    connect(&m_settling, &QTimer::timeout, this, [this] {
        if (m_active && m_box->isVisible() && !document()->isEmpty())
            requestDictionary();
    });
}

SpellHighlighter::~SpellHighlighter() { releaseDictionary(); }

void SpellHighlighter::setLanguage(const QString& code)
{
    if (code == m_language)
        return;
    // A list turned by the wheel or a held arrow key passes many languages:
    // only the one it stops at is read.
    if (!m_language.isEmpty())
        m_settling.start();
    m_language = code;
    releaseDictionary();
    rehighlight();
}

void SpellHighlighter::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active)
        releaseDictionary();
    rehighlight();
}

SpellDictionary* SpellHighlighter::dictionary() const
{
    return m_active && m_dictionaries ? m_dictionaries->dictionary(m_language) : nullptr;
}

bool SpellHighlighter::isMarked(const QString& word) const
{
    SpellDictionary* d = dictionary();
    return d && !d->isCorrect(word) && !m_ignored->contains(word);
}

std::optional<SpellWord> SpellHighlighter::markedWordAt(int position) const
{
    if (!dictionary())
        return std::nullopt;
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    const QString text = block.text();
    const qsizetype offset = position - block.position();
    for (const SpellWord& w : vexa::spellWords(text)) {
        if (w.start > offset)
            break;
        if (offset <= w.end() && isMarked(text.mid(w.start, w.length)))
            return SpellWord { block.position() + w.start, w.length };
    }
    return std::nullopt;
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    if (!m_active || text.isEmpty())
        return;
    SpellDictionary* d = dictionary();
    if (!d) {
        // Typing or pasting into the box on screen is a need; text set in a
        // box nobody sees yet waits until it is shown.
        if (m_box->isVisible())
            requestDictionary();
        return;
    }
    // Marks made with a dictionary keep it from being freed.
    holdDictionary();
    for (const SpellWord& w : vexa::misspeltWords(*d, text, m_ignored))
        setFormat(int(w.start), int(w.length), m_format);
}

bool SpellHighlighter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::Show && m_active && !document()->isEmpty())
        requestDictionary();
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void SpellHighlighter::requestDictionary()
{
    if (!m_settling.isActive())
        holdDictionary();
}

void SpellHighlighter::holdDictionary()
{
    if (m_held == m_language || !m_dictionaries)
        return;
    releaseDictionary();
    if (m_language.isEmpty())
        return;
    m_dictionaries->acquire(m_language);
    m_held = m_language;
}

void SpellHighlighter::releaseDictionary()
{
    if (m_held.isEmpty())
        return;
    if (m_dictionaries)
        m_dictionaries->release(m_held);
    m_held.clear();
}

void SpellHighlighter::rehighlightWord(const QString& word)
{
    if (!dictionary())
        return;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(word, Qt::CaseInsensitive))
            rehighlightBlock(block);
    }
}
