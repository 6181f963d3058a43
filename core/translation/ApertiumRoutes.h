#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The languages of our lists under the codes Apertium gives them, the
// translation directions an engine offers, and the way from one of our
// languages to another: one direction, or two through Spanish or Catalan.

namespace vexa {

// "spa" and "es" for "es", "nob" and "no" for "no"...: the ISO 639-3 code
// first. Empty for a code that is not one of our fourteen.
QStringList apertiumCodes(const QString& ourCode);
// Our two-letter code of an Apertium language code ("spa", "es", "nob");
// empty for a language that is not ours or a variant ("cat_valencia").
QString ourCodeOfApertium(const QString& apertiumCode);

} // namespace vexa

// One direction of a route: our codes and the engine's name for it
// ("spa-eng", "es-gl" as a mode; "spa|eng" as a server's language pair).
struct RouteStep {
    QString from;
    QString to;
    QString name;

    friend bool operator==(const RouteStep&, const RouteStep&) = default;
};
using Route = QList<RouteStep>; // empty: no route

class RouteTable final {
public:
    // From mode names ("spa-eng", "es-gl"): only the plain variant of a
    // direction counts ("spa-cat", not "spa-cat_valencia").
    static RouteTable fromModeNames(const QStringList& modeNames);
    // From a server's language pairs (source, target), named "spa|eng".
    static RouteTable fromPairs(const QList<QPair<QString, QString>>& pairs);

    // The first name given to a direction stays.
    void add(const QString& from, const QString& to, const QString& name);
    bool isEmpty() const { return m_directions.isEmpty(); }

    // A direct direction first; otherwise two through Spanish, then Catalan.
    Route route(const QString& from, const QString& to) const;

private:
    QHash<QPair<QString, QString>, QString> m_directions;
};
