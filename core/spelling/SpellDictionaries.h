#pragma once

#include "SpellDictionaryFiles.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class SpellDictionary;

// The spelling dictionaries of one program run, one per language, read one
// at a time in a worker thread while a box uses the language and handed to
// this object's thread when ready. Dictionaries no box uses any more are kept
// for the last few languages and freed after. A dictionary that cannot be
// read leaves its language without marks and says so once on standard error.
class SpellDictionaries final : public QObject {
    Q_OBJECT
public:
    enum class Status { NotRequested, Loading, Ready, Missing };

    // How many dictionaries that no box uses stay in memory.
    static constexpr int kKeptUnused = 3;

    explicit SpellDictionaries(QString directory = vexa::systemSpellDictionaryDirectory(), QObject* parent = nullptr);
    // Waits for nothing: loads not started are dropped, and one being read
    // finishes in the worker and is thrown away there.
    ~SpellDictionaries() override;

    // A box starts using the language's dictionary: it is read unless it is
    // read, waiting to be read or missing; ready() follows once it is read.
    void acquire(const QString& code);
    // Ends one acquire(). When no box uses the language any more, its load is
    // dropped if it has not started, and its dictionary joins the unused ones.
    void release(const QString& code);

    // Where the dictionaries are read from.
    const QString& directory() const { return m_directory; }
    Status status(const QString& code) const;
    // The language's dictionary once ready, otherwise null.
    SpellDictionary* dictionary(const QString& code) const;
    // How long reading took, for the languages that are ready.
    qint64 loadMilliseconds(const QString& code) const;

signals:
    void ready(const QString& code);
    // The language's dictionary could not be read: its status is Missing.
    void failed(const QString& code, const QString& error);

private:
    struct Entry {
        Status status = Status::NotRequested;
        std::shared_ptr<SpellDictionary> dictionary;
        qint64 milliseconds = 0;
        int users = 0;
    };
    // Where the worker leaves a dictionary: with this object while it lives.
    struct Mailbox;

    void startNext();
    void finish(
        const QString& code, std::shared_ptr<SpellDictionary> dictionary, const QString& error, qint64 milliseconds);
    void setUnused(const QString& code);

    QString m_directory;
    QHash<QString, Entry> m_entries;
    QStringList m_waiting; // oldest first
    QString m_reading; // empty while the worker is idle
    QStringList m_unused; // ready and used by no box, longest unused first
    std::shared_ptr<Mailbox> m_mailbox;
};
