#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Words the user told us to leave unmarked, in every language, until the
// program ends. Like a dictionary entry, a word in small letters also covers
// its capitalised and all-capital forms.
class IgnoredWords final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void add(const QString& word);
    bool contains(const QString& word) const;
    bool isEmpty() const { return m_forms.isEmpty(); }

signals:
    void added(const QString& word);

private:
    QSet<QString> m_forms;
};
