/*
 * Shows, in two language combo boxes, which entries can be reached from the language chosen in the
 * other box, using a route function the caller supplies. update connects each box's index change
 * to re-mark the other box; it makes these connections only on its first call, then marks both
 * boxes. mark rebuilds each entry's icon and tooltip from the route result, and caches icons by
 * flag.
 */
#include "RouteMarks.h"

#include "Languages.h"

#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr QSize kFlag(16, 11);
// The icon is wider than the flag, leaving 10 pixels to the right of the flag for the check.
constexpr QSize kMarked(26, 11);

// The flag at the left, a check right of it when `reachable`, on a
// transparent ground; one pixmap of each kind is made per flag.
QIcon entryIcon(const QString& flag, bool reachable)
{
    static QHash<QString, QIcon> cache;
    // The sign in the key keeps the checked and unchecked icons of the same flag apart.
    const QString key = flag + (reachable ? QLatin1Char('+') : QLatin1Char('-'));
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QPixmap pixmap(kMarked);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(QPoint(0, 0), QPixmap(flag).scaled(kFlag));
    if (reachable) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 128, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF check[] = { { 18.5, 5.5 }, { 20.5, 8.5 }, { 24.5, 2.0 } };
        painter.drawPolyline(check, 3);
    }
    painter.end();
    const QIcon icon(pixmap);
    cache.insert(key, icon);
    return icon;
}

QString lowerName(const QString& code) { return vexa::languageNameOfCode(code).toLower(); }

} // namespace

RouteMarks::RouteMarks(QComboBox* source, QComboBox* target, RouteOf routeOf, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_target(target)
    , m_routeOf(std::move(routeOf))
{
}

void RouteMarks::update()
{
    // The flag keeps repeated calls from connecting the signals again. The wider icon size keeps
    // the check from being cut off.
    if (!m_following) {
        m_following = true;
        m_source->setIconSize(kMarked);
        m_target->setIconSize(kMarked);
        connect(m_source, &QComboBox::currentIndexChanged, this,
            [this] { mark(m_target, m_source->currentData().toString()); });
        connect(m_target, &QComboBox::currentIndexChanged, this,
            [this] { mark(m_source, m_target->currentData().toString()); });
    }
    mark(m_target, m_source->currentData().toString());
    mark(m_source, m_target->currentData().toString());
}

void RouteMarks::mark(QComboBox* list, const QString& from)
{
    for (int i = 0; i < list->count(); ++i) {
        const QString to = list->itemData(i).toString();
        const Language* language = vexa::languageOfCode(to);
        // Entries whose data is not a known language code keep their icon and tooltip as they are.
        if (!language)
            continue;
        // A language is never routed to itself, so it gets no check. Otherwise, no value means
        // unreachable, an empty code means a direct route, and any other code is the language the
        // route passes through.
        const std::optional<QString> pivot = to == from ? std::nullopt : m_routeOf(from, to);
        QString tip;
        if (!pivot)
            tip = QStringLiteral("Sin traductor en este equipo desde el %1").arg(lowerName(from));
        else if (pivot->isEmpty())
            tip = QStringLiteral("Se traduce en este equipo desde el %1").arg(lowerName(from));
        else
            tip = QStringLiteral("Se traduce en este equipo desde el %1, a través del %2")
                      .arg(lowerName(from), lowerName(*pivot));
        list->setItemIcon(i, entryIcon(language->flag, pivot.has_value()));
        list->setItemData(i, tip, Qt::ToolTipRole);
        list->setItemData(i, tip, Qt::AccessibleDescriptionRole);
    }
}
