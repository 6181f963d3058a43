/*
 * Keeps the findings of a grammar check as marks over a text box's document and draws them as
 * tiled wavy underlines. setFindings filters the findings into m_marks, sorted by start.
 * onContentsChange, hooked to the document's contentsChange signal, drops the marks an edit
 * touches and shifts the later ones. restoreReplaced then brings back the marks that replace
 * removed, once the undo count is back to its value before that replace. Every change to the list
 * ends in changed, which recomputes m_longest; paintMarks uses it to find the marks that reach
 * into a repainted area, and eventFilter draws them after the box paints.
 */
#include "GrammarMarks.h"

#include <QCoreApplication>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// A stretch of wave, `radius` above and below its middle, to be tiled
// along a line; kept for each colour and size.
QPixmap waveTile(const QColor& colour, int radius, qreal penWidth)
{
    // Tiles are cached for the program's life, keyed by colour name, radius and pen width, so each
    // size of wave is drawn only once.
    static QHash<QString, QPixmap> tiles;
    const QString key = QStringLiteral("%1/%2/%3").arg(colour.name()).arg(radius).arg(penWidth);
    if (const auto it = tiles.constFind(key); it != tiles.constEnd())
        return *it;
    // Each half wave is 1.618 times the radius wide, but at least 2 pixels; a radius of 2 gives
    // half waves 3.236 pixels wide.
    const qreal half = qMax<qreal>(2, radius * 1.618);
    // This is the width of whole waves (two halves each) that reach 64 pixels, truncated to an
    // integer: with a half of 3.236, ceil(64 / 6.472) is 10 waves, and int(64.72) is 64.
    const int width = int(std::ceil(64 / (2 * half)) * 2 * half);
    QPainterPath path;
    qreal y = radius;
    // The path starts at (0, 0). Flipping y each step makes consecutive quadratic curves bulge
    // alternately above and below the middle line, and each curve ends back on it.
    for (qreal x = 0; x < width; x += half) {
        y = -y;
        path.quadTo(x + half / 2, y, x + half, 0);
    }
    QPixmap tile(width, 2 * radius);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is at most 0.8 times the radius: a radius of 1 with a line width of 1 strokes 0.8
    // wide.
    QPen pen(colour, qMin(penWidth, 0.8 * radius));
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    // This moves the middle line to the centre of the 2 * radius tall tile, so the crests at
    // ±radius fall on its edges.
    painter.translate(0, radius);
    painter.drawPath(path);
    painter.end();
    tiles.insert(key, tile);
    return tile;
}

} // namespace

// contentsChange gives the edited range that is used to shift the marks; the viewport filter is
// where painting is intercepted.
GrammarMarks::GrammarMarks(QPlainTextEdit* box)
    : QObject(box)
    , m_box(box)
{
    connect(box->document(), &QTextDocument::contentsChange, this, &GrammarMarks::onContentsChange);
    box->viewport()->installEventFilter(this);
}

QString GrammarMarks::textOf(const QTextDocument* document)
{
    // toRawText gives one character per document position but writes breaks as Unicode separators;
    // turning them into '\n' keeps the offsets aligned with the checked text.
    QString text = document->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

QColor GrammarMarks::colour(GrammarKind kind)
{
    switch (kind) {
    case GrammarKind::Spelling:
        return Qt::red;
    case GrammarKind::Grammar:
        return QColor(230, 130, 0);
    case GrammarKind::Style:
        return QColor(30, 100, 230);
    case GrammarKind::Typography:
        return QColor(0, 150, 80);
    }
    return Qt::black;
}

void GrammarMarks::setFindings(const QList<GrammarMatch>& matches, const QString& text)
{
    m_replaced = Replaced();
    m_marks.clear();
    const QString now = textOf(m_box->document());
    for (const GrammarMatch& match : matches) {
        // The size checks also guard the two sliced calls below against spans past the end of
        // either text.
        if (match.kind() == GrammarKind::Spelling || m_ignoredRules.contains(match.ruleId) || match.length <= 0
            || match.offset < 0 || match.end() > text.size() || match.end() > now.size())
            continue;
        // Only where the box still holds what was checked.
        const QStringView checked = QStringView(text).sliced(match.offset, match.length);
        // A finding at offset 10 of length 3 is kept only if characters 10 to 12 of the box equal
        // those of the checked text.
        if (QStringView(now).sliced(match.offset, match.length) != checked)
            continue;
        m_marks << Mark { int(match.offset), int(match.end()), checked.toString(), match };
    }
    // marksAt and paintMarks rely on this order by start; the stable sort keeps findings with
    // equal starts in the order the check returned them.
    std::stable_sort(m_marks.begin(), m_marks.end(), [](const Mark& a, const Mark& b) { return a.start < b.start; });
    changed();
}

void GrammarMarks::clear()
{
    // A pending restore is forgotten even when there are no marks and nothing needs repainting.
    m_replaced = Replaced();
    if (m_marks.isEmpty())
        return;
    m_marks.clear();
    changed();
}

QList<GrammarMarks::Mark> GrammarMarks::marksAt(int position) const
{
    QList<Mark> found;
    for (const Mark& m : m_marks) {
        // The start order lets the scan stop here. The end is inclusive, so a mark spanning 4 to 7
        // matches positions 4 through 7.
        if (m.start > position)
            break;
        if (position <= m.end)
            found << m;
    }
    return found;
}

void GrammarMarks::replace(const Mark& mark, const QString& replacement)
{
    QTextDocument* document = m_box->document();
    // characterCount includes the final paragraph separator, hence the minus one. If the mark's
    // text no longer stands at its span, nothing is replaced.
    if (mark.end > document->characterCount() - 1
        || QStringView(textOf(document)).sliced(mark.start, mark.end - mark.start) != mark.text)
        return;
    Replaced replaced;
    replaced.start = mark.start;
    replaced.before = mark.text;
    replaced.documentLength = document->characterCount();
    // The chosen mark and every mark overlapping it are saved, because the edit below makes
    // onContentsChange drop them all.
    for (const Mark& m : std::as_const(m_marks)) {
        if (m.start < mark.end && m.end > mark.start)
            replaced.marks << m;
    }
    replaced.undoSteps = document->availableUndoSteps();
    // This is cleared during the insert, so that the contentsChange fired by insertText cannot
    // restore an older record; the new record is stored only after the edit.
    m_replaced = Replaced();
    QTextCursor cursor(document);
    cursor.setPosition(mark.start);
    cursor.setPosition(mark.end, QTextCursor::KeepAnchor);
    // One edit: a single undo takes it back.
    cursor.insertText(replacement);
    m_replaced = replaced;
}

void GrammarMarks::ignoreRule(const QString& ruleId)
{
    m_ignoredRules.insert(ruleId);
    const auto ofRule = [&](const Mark& m) { return m.match.ruleId == ruleId; };
    // Also removing them from a pending restore keeps an undo from bringing back marks of the
    // ignored rule.
    m_replaced.marks.removeIf(ofRule);
    if (m_marks.removeIf(ofRule) > 0)
        changed();
}

void GrammarMarks::onContentsChange(int from, int removed, int added)
{
    bool dropped = false;
    for (qsizetype i = 0; i < m_marks.size();) {
        Mark& m = m_marks[i];
        // A removal touches every mark that overlaps the removed range. A pure insertion touches
        // only a mark strictly around the insertion point: for a mark spanning 5 to 8, inserting
        // at 8 keeps it and inserting at 6 drops it.
        const bool touched
            = removed > 0 ? (m.start < from + removed && m.end > from) : (m.start < from && m.end > from);
        if (touched) {
            m_marks.removeAt(i);
            dropped = true;
            continue;
        }
        // Marks at or after the end of the removed range move by the net change: replacing 3
        // characters at 10 with 5 moves a mark spanning 20 to 25 to 22 to 27.
        if (m.start >= from + removed) {
            m.start += added - removed;
            m.end += added - removed;
        }
        ++i;
    }
    // The box repaints what the edit changed; a dropped mark may reach
    // beyond that.
    if (dropped)
        changed();
    restoreReplaced();
}

void GrammarMarks::restoreReplaced()
{
    if (m_replaced.undoSteps < 0)
        return;
    const QTextDocument* document = m_box->document();
    if (document->availableUndoSteps() != m_replaced.undoSteps)
        return;
    // The record is taken out only once the undo count matches. If the length or the text then
    // differs, the record is lost for good.
    const Replaced replaced = std::exchange(m_replaced, Replaced());
    if (document->characterCount() != replaced.documentLength
        || QStringView(textOf(document)).sliced(replaced.start, replaced.before.size()) != replaced.before)
        return;
    // The saved positions fit again, because the document has its old length and its old text at
    // the span.
    for (const Mark& m : replaced.marks)
        m_marks << m;
    std::stable_sort(m_marks.begin(), m_marks.end(), [](const Mark& a, const Mark& b) { return a.start < b.start; });
    changed();
}

void GrammarMarks::changed()
{
    m_longest = 0;
    for (const Mark& m : std::as_const(m_marks))
        m_longest = qMax(m_longest, m.end - m.start);
    // The whole viewport is repainted, since added or removed marks may lie anywhere.
    m_box->viewport()->update();
    Q_EMIT marksChanged();
}

bool GrammarMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || watched != m_box->viewport() || m_marks.isEmpty())
        return false;
    // The box paints first, through the filters after this one; the marks
    // go over it. Back in place, this filter is again the first.
    QWidget* viewport = m_box->viewport();
    viewport->removeEventFilter(this);
    // If the filter stayed installed, sendEvent would call eventFilter again without end.
    QCoreApplication::sendEvent(viewport, event);
    viewport->installEventFilter(this);
    paintMarks(static_cast<QPaintEvent*>(event)->rect());
    return true;
}

void GrammarMarks::paintMarks(const QRect& area) const
{
    const QTextDocument* document = m_box->document();
    // The area is widened to whole blocks: from the start of the block under its top-left corner
    // to past the separator of the block under its bottom-right corner.
    const int from = m_box->cursorForPosition(area.topLeft()).block().position();
    const QTextBlock last = m_box->cursorForPosition(area.bottomRight()).block();
    const int to = last.position() + last.length();
    // Marks are in order of their starts: those that reach into the area
    // start at most the longest mark's length before it.
    auto it = std::lower_bound(m_marks.cbegin(), m_marks.cend(), from - m_longest,
        [](const Mark& m, int position) { return m.start < position; });
    QPainter painter(m_box->viewport());
    painter.setClipRect(area);
    const QFontMetricsF metrics(m_box->font());
    // The radius is the larger of the underline position and the line width, kept between 1 and
    // (descent - 1) / 2, then rounded down: 2.4 with a descent of 6 gives 2.
    const int radius
        = int(std::floor(
              2 * qBound<qreal>(1, qMax(metrics.underlinePos(), metrics.lineWidth()), (metrics.descent() - 1) / 2)))
        / 2;
    for (; it != m_marks.cend() && it->start < to; ++it) {
        // Marks that end before the area are skipped one by one, because a short mark may follow a
        // longer one in start order.
        if (it->end <= from)
            continue;
        const QPixmap tile = waveTile(colour(it->match.kind()), qMax(1, radius), metrics.lineWidth());
        for (QTextBlock block = document->findBlock(it->start); block.isValid() && block.position() < it->end;
             block = block.next()) {
            const QTextLayout* layout = block.layout();
            if (!layout || layout->lineCount() == 0)
                continue;
            // Where the block's layout lies in the viewport: its first line
            // is where a cursor at its start is drawn.
            QTextCursor start(block);
            const QTextLine first = layout->lineAt(0);
            const QPointF origin = QPointF(m_box->cursorRect(start).topLeft()) - QPointF(first.cursorToX(0), first.y());
            const int begin = qMax(it->start - block.position(), 0);
            // These are the span's positions within the block, with the separator left out: for a
            // block at 100 of length 21 and a mark spanning 95 to 130, begin is 0 and end is 20.
            const int end = qMin(it->end - block.position(), block.length() - 1);
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int lineStart = line.textStart();
                const int lineEnd = lineStart + line.textLength();
                if (lineEnd <= begin || lineStart >= end)
                    continue;
                const qreal x1 = line.cursorToX(qMax(begin, lineStart));
                const qreal x2 = line.cursorToX(qMin(end, lineEnd));
                const qreal baseline = origin.y() + line.y() + line.ascent();
                // The strip starts one pixel below the baseline. qMin and qAbs cover lines where
                // x2 lies left of x1.
                const QRectF strip(origin.x() + qMin(x1, x2), baseline + 1, qAbs(x2 - x1), tile.height());
                // Setting the brush origin's y to the strip's top fits the tile's wave into the
                // strip vertically.
                painter.setBrushOrigin(QPointF(0, strip.top()));
                painter.fillRect(strip, QBrush(tile));
            }
        }
    }
}
