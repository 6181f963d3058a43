#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;

// Marks, in each of two language lists, the languages that the language
// chosen in the other list can be translated to on this machine: a check
// beside the flag, and a tooltip (read out as the entry's description) that
// names the way, such as "a través del español". The entries' texts stay.
class RouteMarks final : public QObject {
    Q_OBJECT
public:
    // Our code of the language a translation goes through: empty for a
    // direct one, nothing when this machine has none.
    using RouteOf = std::function<std::optional<QString>(const QString& from, const QString& to)>;

    RouteMarks(QComboBox* source, QComboBox* target, RouteOf routeOf, QObject* parent = nullptr);

    // Marks both lists again; from then on they follow each other's choice.
    void update();

private:
    void mark(QComboBox* list, const QString& from);

    QComboBox* m_source;
    QComboBox* m_target;
    RouteOf m_routeOf;
    bool m_following = false;
};
