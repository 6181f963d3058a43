#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// A dictd data file in the dictzip format: gzip whose "RA" extra field lists
// the compressed size of every chunk, each of which inflates on its own, so
// that any stretch of the text is read without inflating what comes before.
// Throws Exception naming the file for anything it cannot read. Not
// thread-safe: one thread at a time.
class DictzipFile final {
public:
    explicit DictzipFile(const QString& path);
    DictzipFile(const DictzipFile&) = delete;
    DictzipFile& operator=(const DictzipFile&) = delete;

    // `length` bytes of the text from `offset`.
    QByteArray read(qint64 offset, qint64 length);

    // Why a file is damaged where an entry claims text past its end.
    static QString pastTheEnd();

    int chunkCount() const { return int(m_chunkStarts.size()) - 1; }
    int chunkLength() const { return m_chunkLength; }
    QString path() const { return m_path; }

private:
    const QByteArray& chunk(int index);
    [[noreturn]] void damaged(const QString& why) const;

    QString m_path;
    QFile m_file;
    int m_chunkLength = 0;
    // Where each chunk's compressed bytes start in the file, and where the last ends.
    QList<qint64> m_chunkStarts;
    // The chunk read last: entries that follow each other share chunks.
    int m_cachedIndex = -1;
    QByteArray m_cached;
};
