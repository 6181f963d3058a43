/*
 * Counts the users of each language's spelling dictionary and reads the dictionaries one at a time
 * on the global thread pool. acquire() queues a load and startNext() starts the oldest waiting
 * one. finish() then records the result on the owner's thread, starts the next load and signals
 * ready() or failed(). The worker reaches the owner only through the shared Mailbox, whose owner
 * pointer the destructor clears under its lock. A dictionary whose users drop to zero joins the
 * end of m_unused, and entries beyond kKeptUnused are removed from its front.
 */
#include "SpellDictionaries.h"

#include "Exception.h"
#include "SpellDictionary.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QThreadPool>
#include <QtDebug>

struct SpellDictionaries::Mailbox {
    QMutex lock;
    SpellDictionaries* owner = nullptr;
};

namespace {

void warnMissing(const QString& code, const QString& error)
{
    qWarning().noquote() << QStringLiteral("Revisión ortográfica sin diccionario de «%1»: %2").arg(code, error);
}

} // namespace

SpellDictionaries::SpellDictionaries(QString directory, QObject* parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->owner = this;
}

SpellDictionaries::~SpellDictionaries()
{
    // Taken under the lock, so a worker either posts its result before this point or sees null and
    // drops it.
    const QMutexLocker locked(&m_mailbox->lock);
    m_mailbox->owner = nullptr;
}

void SpellDictionaries::acquire(const QString& code)
{
    Entry& entry = m_entries[code];
    // The first user of a ready dictionary takes it off the unused list so that it is not freed.
    if (entry.users++ == 0 && entry.status == Status::Ready)
        m_unused.removeOne(code);
    // Loading, Ready and Missing entries only gain a user; a second load is never queued.
    if (entry.status != Status::NotRequested)
        return;
    if (!vexa::spellDictionaryFilesFor(code, m_directory).isValid()) {
        entry.status = Status::Missing;
        warnMissing(code, QStringLiteral("no hay diccionario para este idioma"));
        return;
    }
    entry.status = Status::Loading;
    m_waiting.append(code);
    startNext();
}

void SpellDictionaries::release(const QString& code)
{
    const auto it = m_entries.find(code);
    // Releasing an unknown code, or one that has no users, does nothing.
    if (it == m_entries.end() || it->users == 0 || --it->users > 0)
        return;
    // Only a load still waiting is dropped. A load already being read is not in m_waiting, so its
    // entry stays, and finish() puts the result among the unused.
    if (it->status == Status::Loading && m_waiting.removeOne(code))
        m_entries.erase(it);
    else if (it->status == Status::Ready)
        setUnused(code);
}

void SpellDictionaries::setUnused(const QString& code)
{
    m_unused.append(code);
    // Example with kKeptUnused at 3: a fourth unused language removes the entry unused the
    // longest, and its status reads NotRequested again.
    while (m_unused.size() > kKeptUnused)
        m_entries.remove(m_unused.takeFirst());
}

void SpellDictionaries::startNext()
{
    // One at a time: the other core stays with the window.
    if (!m_reading.isEmpty() || m_waiting.isEmpty())
        return;
    // A non-empty m_reading marks the worker as busy until finish() clears it.
    m_reading = m_waiting.takeFirst();
    const SpellDictionaryFiles files = vexa::spellDictionaryFilesFor(m_reading, m_directory);
    // The global pool, which the application waits for when it ends: a load
    // still running when this object goes finishes there before the process
    // exits.
    QThreadPool::globalInstance()->start([mailbox = m_mailbox, code = m_reading, files] {
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<SpellDictionary> dictionary;
        QString error;
        try {
            // Errors while building become a message; a null dictionary then stands for failure.
            dictionary = std::make_shared<SpellDictionary>(files.aff, files.dic);
        } catch (const Exception& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        const qint64 elapsed = timer.elapsed();
        const QMutexLocker locked(&mailbox->lock);
        SpellDictionaries* owner = mailbox->owner;
        // The owner is gone, so the dictionary is freed here in the worker.
        if (!owner)
            return;
        // Queued: the answer is taken on the owner's thread, and dropped with
        // the owner if it is gone by then.
        QMetaObject::invokeMethod(
            owner, [owner, code, dictionary, error, elapsed] { owner->finish(code, dictionary, error, elapsed); },
            Qt::QueuedConnection);
    });
}

void SpellDictionaries::finish(
    const QString& code, std::shared_ptr<SpellDictionary> dictionary, const QString& error, qint64 milliseconds)
{
    // Cleared first so that startNext() below can start the next waiting load.
    m_reading.clear();
    Entry& entry = m_entries[code];
    const bool read = dictionary != nullptr;
    if (read) {
        entry.status = Status::Ready;
        entry.dictionary = std::move(dictionary);
        entry.milliseconds = milliseconds;
        // No user was left while it was read, so it joins the unused ones at once.
        if (entry.users == 0)
            setUnused(code);
    } else {
        entry.status = Status::Missing;
        warnMissing(code, error);
    }
    startNext();
    if (read)
        emit ready(code);
    else
        emit failed(code, error);
}

// value() gives a default Entry for an unknown code, so such a language reads as NotRequested.
SpellDictionaries::Status SpellDictionaries::status(const QString& code) const { return m_entries.value(code).status; }

SpellDictionary* SpellDictionaries::dictionary(const QString& code) const
{
    const auto it = m_entries.constFind(code);
    return it == m_entries.cend() ? nullptr : it->dictionary.get();
}

qint64 SpellDictionaries::loadMilliseconds(const QString& code) const { return m_entries.value(code).milliseconds; }
