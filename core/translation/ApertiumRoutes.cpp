/*
 * Maps between our language codes and Apertium's through the Languages table. A RouteTable keyed
 * by pairs of our codes is built from either mode names or a server's pairs. A route is then found
 * as one direct step or two steps through a pivot.
 */
#include "ApertiumRoutes.h"

#include "Languages.h"

namespace {

// The pivots are tried in this order, Spanish first.
const char* const kPivots[] = { "es", "ca" };

} // namespace

QStringList vexa::apertiumCodes(const QString& ourCode)
{
    const Language* language = vexa::languageOfCode(ourCode);
    return language ? language->apertium : QStringList();
}

QString vexa::ourCodeOfApertium(const QString& apertiumCode)
{
    // The first language whose list holds the code wins.
    for (const Language& l : vexa::languages()) {
        if (l.apertium.contains(apertiumCode))
            return l.code;
    }
    return {};
}

RouteTable RouteTable::fromModeNames(const QStringList& modeNames)
{
    RouteTable table;
    for (const QString& name : modeNames) {
        const QStringList parts = name.split(QLatin1Char('-'));
        // A name that does not split into exactly two parts, such as one with a third part, is
        // skipped.
        if (parts.size() != 2)
            continue;
        const QString from = vexa::ourCodeOfApertium(parts.at(0));
        const QString to = vexa::ourCodeOfApertium(parts.at(1));
        // Two Apertium codes of the same language of ours would make a direction to itself, so
        // that pair is dropped.
        if (!from.isEmpty() && !to.isEmpty() && from != to)
            table.add(from, to, name);
    }
    return table;
}

RouteTable RouteTable::fromPairs(const QList<QPair<QString, QString>>& pairs)
{
    RouteTable table;
    for (const auto& [source, target] : pairs) {
        const QString from = vexa::ourCodeOfApertium(source);
        const QString to = vexa::ourCodeOfApertium(target);
        if (!from.isEmpty() && !to.isEmpty() && from != to)
            table.add(from, to, source + QLatin1Char('|') + target);
    }
    return table;
}

void RouteTable::add(const QString& from, const QString& to, const QString& name)
{
    // value() returns the name already stored when there is one, so a later duplicate writes back
    // the first name.
    m_directions.insert({ from, to }, m_directions.value({ from, to }, name));
}

Route RouteTable::route(const QString& from, const QString& to) const
{
    // The same language gives an empty route, which callers read the same as no route.
    if (from == to)
        return {};
    if (const auto direct = m_directions.constFind({ from, to }); direct != m_directions.constEnd())
        return { { from, to, *direct } };
    for (const char* p : kPivots) {
        const QString pivot = QLatin1String(p);
        // A pivot that is one of the ends is skipped, because es to x cannot go through es.
        if (pivot == from || pivot == to)
            continue;
        const auto first = m_directions.constFind({ from, pivot });
        const auto second = m_directions.constFind({ pivot, to });
        // With only gl-es and es-en, gl to en gives the steps gl>es and es>en.
        if (first != m_directions.constEnd() && second != m_directions.constEnd())
            return { { from, pivot, *first }, { pivot, to, *second } };
    }
    return {};
}
