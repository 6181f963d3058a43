/*
 * Talks to a DICT server over one TCP socket, driven by its readyRead signal. received() cuts the
 * incoming bytes into lines, and handle() either gathers the text of a definition or match list or
 * reads a status code. handleStatus() then moves m_stage through Banner, Client, Define and Match,
 * sending the next command at each step. Definitions collect in m_answer, and when there are none
 * a MATCH asks for near words. notDict() and refused() throw an Exception that received() turns
 * into fail(), while finish() sends QUIT, drops the socket and succeeds.
 */
#include "DictClient.h"

#include "Exception.h"

#include <QTcpSocket>
#include <QUrl>

namespace {

constexpr quint16 kDictPort = 2628;

// "casa" -> "\"casa\"": a word with blanks or quotes stays one argument, and
// line breaks, which would end the command, are left out.
QByteArray quoted(const QString& word)
{
    QByteArray out = "\"";
    for (const char c : word.toUtf8()) {
        // The byte is compared as quint8 because char may be signed; bytes of multi-byte UTF-8
        // characters are 0x80 or more and are kept, so only ASCII control bytes and DEL are
        // dropped.
        if (quint8(c) < 0x20 || c == 0x7f)
            continue;
        // A quote or backslash gets a backslash before it: a"b becomes "a\"b".
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// The words of a status or match line, quoted ones as one.
QStringList wordsOf(QByteArrayView line)
{
    QStringList words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        QByteArray word;
        // For 151 "casa" wn "WordNet 3.0" this gives 151, casa, wn and WordNet 3.0, so a quoted
        // description with blanks stays one word.
        const char quote = line[i];
        if (quote == '"' || quote == '\'') {
            ++i;
            while (i < line.size() && line[i] != quote) {
                // A backslash keeps the byte after it as it is, so \" inside quotes does not end
                // the word.
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                word += line[i++];
            }
            // Skips the closing quote; when there is none, i passes the end and the outer loop
            // stops.
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ')
                word += line[i++];
        }
        words << QString::fromUtf8(word);
    }
    return words;
}

// The status code of a line such as "250 ok"; -1 when it is not one.
int statusOf(QByteArrayView line)
{
    // Exactly three characters, or three then a blank: "250" and "250 ok" pass, while "25" and
    // "2500" give -1.
    if (line.size() < 3 || (line.size() > 3 && line[3] != ' '))
        return -1;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return -1;
    }
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

} // namespace

QString DictAddress::text() const { return QStringLiteral("%1:%2").arg(host).arg(port); }

DictAddress vexa::parseDictAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("dict") || url.host().isEmpty() || !url.userInfo().isEmpty()
        || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment()
        || url.port() == 0)
        throw Exception(QStringLiteral("La dirección del servidor de diccionarios «%1» no es de la forma "
                                       "dict://servidor[:puerto]")
                            .arg(text.trimmed()),
            FailureKind::InvalidAddress);
    DictAddress address;
    address.host = url.host();
    // url.port() returns kDictPort when the text names no port.
    address.port = quint16(url.port(kDictPort));
    return address;
}

void DictLookupJob::SocketCloser::operator()(QTcpSocket* socket) const
{
    // Cutting its signal connections first keeps anything the socket emits from now on from
    // reaching this job's slots.
    socket->disconnect();
    socket->abort();
    // It may be in the middle of one of its signals.
    socket->deleteLater();
}

DictLookupJob::DictLookupJob(const DictAddress& address, const QString& word, QObject* parent)
    : Job(parent)
    , m_address(address)
    , m_word(word)
{
    setDescription(vexa::dictLookupText(address.text()));
}

DictLookupJob::~DictLookupJob() = default;

QString DictLookupJob::peerName() const
{
    return QStringLiteral("El servidor de diccionarios %1").arg(m_address.text());
}

void DictLookupJob::run()
{
    // The connection is made asynchronously, so the first line that arrives in received() is
    // handled while m_stage is still Banner.
    m_socket.reset(new QTcpSocket);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &DictLookupJob::received);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A server that hangs up before the answer is complete is reported as closing early; other
        // socket errors carry Qt's own message.
        if (error == QAbstractSocket::RemoteHostClosedError)
            fail(Exception(vexa::closedBeforeAnswerMessage(peerName()), FailureKind::Connection));
        else
            fail(Exception(QStringLiteral("No se pudo hablar con el servidor de diccionarios %1: %2")
                               .arg(m_address.text(), m_socket->errorString()),
                FailureKind::Connection));
    });
    m_socket->connectToHost(m_address.host, m_address.port);
}

// Resetting goes through SocketCloser, so the socket is aborted and deleted later rather than at
// once.
void DictLookupJob::release() { m_socket.reset(); }

// DICT commands end in CRLF; write() only queues them for the event loop to send.
void DictLookupJob::send(const QByteArray& command) { m_socket->write(command + "\r\n"); }

void DictLookupJob::notDict(const QByteArray& line) const
{
    // At most 200 bytes of the line are quoted, so a long non-DICT reply keeps the message short.
    throw Exception(QStringLiteral("%1 no respondió como un servidor DICT: «%2»")
                        .arg(peerName(), QString::fromUtf8(line.left(200))),
        FailureKind::ProtocolRefused);
}

void DictLookupJob::refused(int code, const QByteArray& line) const
{
    QString why;
    // 420 and 421 are temporary, 530 to 532 deny access, 550 and 554 lack databases, and 500 to
    // 503 reject the syntax; any other code gets a general reason.
    switch (code) {
    case 420:
        why = QStringLiteral("está ocupado y no atiende ahora; pruebe más tarde");
        break;
    case 421:
        why = QStringLiteral("se está apagando y no atiende; pruebe más tarde");
        break;
    case 530:
    case 531:
    case 532:
        why = QStringLiteral("no admite consultas desde este equipo");
        break;
    case 550:
        why = QStringLiteral("no tiene la base de datos pedida");
        break;
    case 554:
        why = QStringLiteral("no tiene ningún diccionario");
        break;
    case 500:
    case 501:
    case 502:
    case 503:
        why = QStringLiteral("no entiende la consulta");
        break;
    default:
        why = QStringLiteral("rechazó la consulta");
        break;
    }
    throw Exception(QStringLiteral("%1 %2 (respondió «%3»)").arg(peerName(), why, QString::fromUtf8(line.left(200))));
}

void DictLookupJob::received()
{
    const QByteArray bytes = m_socket->readAll();
    m_received += bytes.size();
    // When withinSizeCap() refuses the running total, nothing of this read is parsed.
    if (!withinSizeCap(m_received))
        return;
    // The answer's total size is unknown, hence -1.
    setProgress(m_received, -1);
    // m_pending keeps an incomplete last line until its newline arrives.
    m_pending += bytes;
    try {
        qsizetype end;
        // isRunning() is checked on every line because handle() can finish or fail the job partway
        // through the buffer, and lines after that are left unread.
        while (isRunning() && (end = m_pending.indexOf('\n')) >= 0) {
            QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            // Server lines end in CRLF; chopping the CR lets "." and status lines compare exactly.
            if (line.endsWith('\r'))
                line.chop(1);
            handle(line);
        }
    } catch (const Exception& e) {
        fail(e);
    }
}

void DictLookupJob::handle(const QByteArray& line)
{
    // After a 151 or 152, every line is text until one that is a lone full stop.
    if (m_stage == Stage::DefinitionText || m_stage == Stage::MatchText) {
        if (line == ".") {
            if (m_stage == Stage::DefinitionText) {
                // The lines are joined and trimmed into the definition begun by its 151 line, and
                // Define waits for another 151 or the closing 250.
                m_definition.text = m_text.join(u'\n').trimmed();
                m_answer.definitions << m_definition;
                m_stage = Stage::Define;
            } else {
                m_stage = Stage::Match;
            }
            m_text.clear();
            return;
        }
        // A line that starts with a full stop comes with a second one.
        const QString text = QString::fromUtf8(line.startsWith("..") ? line.mid(1) : line);
        if (m_stage == Stage::DefinitionText) {
            m_text << text;
        } else {
            // A match line is database then word, as in wn "caso"; the word is kept once, however
            // many databases list it.
            const QStringList words = wordsOf(line);
            if (words.size() >= 2 && !m_answer.matches.contains(words.at(1)))
                m_answer.matches << words.at(1);
        }
        return;
    }
    // Outside a text block every line must be a status line, or the peer is not speaking DICT.
    const int code = statusOf(line);
    if (code < 0)
        notDict(line);
    handleStatus(code, line);
}

void DictLookupJob::handleStatus(int code, const QByteArray& line)
{
    // 4xx and 5xx are the server's refusals; other codes it has no business
    // sending here mean it is no DICT server.
    const bool refusal = code >= 400;
    switch (m_stage) {
    case Stage::Banner:
        // Only 220 greets; a 4xx or 5xx banner is a refusal, any other code means no DICT server.
        if (code != 220)
            refusal ? refused(code, line) : notDict(line);
        send("CLIENT Tavolin Vexa");
        m_stage = Stage::Client;
        break;
    case Stage::Client:
        // Busy or going away ends it; servers that do not know CLIENT still define.
        if (code == 420 || code == 421)
            refused(code, line);
        send("DEFINE * " + quoted(m_word));
        m_stage = Stage::Define;
        break;
    case Stage::Define:
        // 150 only says how many definitions follow, so nothing changes.
        if (code == 150)
            break;
        if (code == 151) {
            const QStringList words = wordsOf(line);
            // From 151 "casa" wn "WordNet 3.0" the database is wn and the description WordNet 3.0;
            // the text is filled in when the block's full stop arrives.
            m_definition = DictDefinition { words.value(2), words.value(3), QString() };
            m_stage = Stage::DefinitionText;
        } else if (code == 250 && !m_answer.definitions.isEmpty()) {
            finish();
        } else if (code == 250 || code == 552) {
            // Nothing defined: the words nearest to it, by the server's default strategy.
            send("MATCH * . " + quoted(m_word));
            m_stage = Stage::Match;
        } else {
            refusal ? refused(code, line) : notDict(line);
        }
        break;
    case Stage::Match:
        // 152 opens the match list; its full stop returns handle() to Match, where the closing 250
        // finishes.
        if (code == 152)
            m_stage = Stage::MatchText;
        // Without a strategy for near words there are none: the answer stands.
        else if (code == 250 || code == 552 || code == 551 || code == 555)
            finish();
        else
            refusal ? refused(code, line) : notDict(line);
        break;
    // Status lines never get here in these stages, since handle() treats every line of a text
    // block as text.
    case Stage::DefinitionText:
    case Stage::MatchText:
        break;
    }
}

void DictLookupJob::finish()
{
    send("QUIT");
    // flush() hands QUIT to the system now, because the reset that follows aborts the socket and
    // would drop unwritten data.
    m_socket->flush();
    m_socket.reset();
    // succeed() comes last, once the answer is complete and the socket is gone.
    succeed();
}
