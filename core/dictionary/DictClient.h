#pragma once

#include "DictionaryAnswer.h"
#include "Job.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QTcpSocket;

// Where a DICT server listens: "dict://host[:port]".
struct DictAddress {
    QString host;
    quint16 port = 2628;

    // "host:port", as messages name the server.
    QString text() const;
};

namespace vexa {

// The address of a "dict://host[:port]" text; throws Exception with a
// message for the person who wrote it when it is no such address.
DictAddress parseDictAddress(const QString& text);

} // namespace vexa

// Looks a word up on a DICT server (RFC 2229): its definitions in every
// database, and when no database has it, the words they hold that come
// nearest with the server's own strategy. The connection is closed on every
// way out. Fails when the server cannot be reached, answers something that
// is not DICT or refuses (saying why), and when the job's limits pass.
class DictLookupJob final : public Job {
    Q_OBJECT
public:
    DictLookupJob(const DictAddress& address, const QString& word, QObject* parent = nullptr);
    ~DictLookupJob() override;

    const DictServerAnswer& answer() const { return m_answer; }

protected:
    void run() override;
    void release() override;
    QString peerName() const override;

private:
    enum class Stage { Banner, Client, Define, DefinitionText, Match, MatchText };

    void received();
    void handle(const QByteArray& line);
    void handleStatus(int code, const QByteArray& line);
    void send(const QByteArray& command);
    void finish();
    [[noreturn]] void notDict(const QByteArray& line) const;
    // Says in Spanish what the server's refusal means, and what it said.
    [[noreturn]] void refused(int code, const QByteArray& line) const;

    struct SocketCloser {
        void operator()(QTcpSocket* socket) const;
    };

    DictAddress m_address;
    QString m_word;
    DictServerAnswer m_answer;
    std::unique_ptr<QTcpSocket, SocketCloser> m_socket;
    Stage m_stage = Stage::Banner;
    QByteArray m_pending;
    qint64 m_received = 0;
    DictDefinition m_definition;
    QStringList m_text;
};
