#pragma once

#include "DictionaryAnswer.h"
#include "WorkerQueue.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

// The folders the resources are read from.
struct LocalDictionaryPaths {
    QString hunspell;
    QString thesauri;
    QString dictd;

    // Debian's folders.
    static LocalDictionaryPaths installed();
};

// What this machine's thesauri, Hunspell dictionaries and FreeDict
// dictionaries know of a word, without a connection. Resources open in a
// worker on first use and stay open; look-ups run there too, one at a time,
// and are answered on this object's thread. One that is missing or cannot be
// read is left out and named in the answers. Reading the dictionaries into
// Spanish backwards needs an index of all their translations: it is made in
// the background, and until it is there answers say which languages wait for
// it.
class LocalDictionary final : public QObject {
    Q_OBJECT
public:
    explicit LocalDictionary(LocalDictionaryPaths paths = LocalDictionaryPaths::installed(), QObject* parent = nullptr);
    // Waits for nothing: what the worker is reading is thrown away there.
    ~LocalDictionary() override;

    // Starts opening what the page's look-up needs.
    void prepare();
    // Whether that is open; until then a look-up waits for it.
    bool isOpen() const { return m_open; }

    // The word as Spanish, with its base forms, synonyms and translations,
    // and as a word of the other languages that have a dictionary. Answered
    // once the resources that open quickly are, without waiting for the
    // index of translations; never from inside the call, and not at all when
    // `receiver` is gone by then.
    void lookUp(const QString& word, QObject* receiver, std::function<void(const DictionaryAnswer&)> answer);

    struct Synonyms {
        QList<SynonymGroup> groups;
        QString missing; // why there are none: no thesaurus, or a damaged entry
    };
    // The synonyms of a word of a language of the lists: its own, and those
    // of its base forms when it is inflected or has none. Answered as
    // lookUp() is, once the language's thesaurus and Hunspell dictionary are
    // open.
    void synonyms(
        const QString& code, const QString& word, QObject* receiver, std::function<void(const Synonyms&)> answer);

Q_SIGNALS:
    // Every index of translations is made: answers given before may have more now.
    void translationsIndexed();

private:
    class Worker;
    struct Mailbox;
    struct Request {
        QPointer<QObject> receiver;
        std::function<void(const DictionaryAnswer&)> answer;
        std::function<void(const Synonyms&)> synonyms;
    };

    quint64 remember(QObject* receiver, Request request);
    Request take(quint64 id);

    std::shared_ptr<Worker> m_worker;
    std::shared_ptr<Mailbox> m_mailbox;
    // Opening and look-ups; the indexes of translations, one at a time so
    // that look-ups keep a processor.
    WorkerQueue m_lookUps;
    WorkerQueue m_indexing;
    bool m_prepared = false;
    bool m_open = false;
    quint64 m_lastRequest = 0;
    QHash<quint64, Request> m_requests;
};
