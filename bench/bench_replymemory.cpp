// Peak resident memory while the translation page reads and decodes a large
// reply from the stand-in server, beside the process's resident memory just
// before the request. The kernel's peak mark is reset before each case, so
// every row is measured from the same baseline in one run.
#include "Exception.h"
#include "JobWait.h"
#include "LoopbackHttpServer.h"
#include "WebTranslator.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <cstdio>

namespace {

// VmRSS or VmHWM of /proc/self/status in bytes.
qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// A result page of about `bytes` bytes, dense with what the extraction
// rewrites: line-break tags, "+" and escapes.
QByteArray resultPage(qint64 bytes)
{
    const QByteArray head = "<html><head><title>Traductor</title></head><body><div id=result_box dir=\"ltr\">";
    const QByteArray tail = "</div><div id=footer>pie</div></body></html>";
    const QByteArray piece = "Hola+mundo%2C esto <br> es una%20prueba<BR> con\r\nvarias l%C3%ADneas y%3A texto ";
    QByteArray page;
    page.reserve(bytes + piece.size());
    page += head;
    while (page.size() + tail.size() < bytes)
        page += piece;
    page += tail;
    return page;
}

double mb(qint64 bytes) { return double(bytes) / (1 << 20); }

// The steps of a press of the translation button on the web.
QString translate(QNetworkAccessManager& client, const QString& url)
{
    WebTranslator web(client, url);
    const std::unique_ptr<TranslationJob> job
        = web.translate(QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("Hola"), RequestLimits());
    vexa::runJob(*job);
    return job->result();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LoopbackHttpServer server;
    QNetworkAccessManager client;
    const QString url = server.url(QStringLiteral("/translate_t")).toString();
    server.setPage("/warm", "<html>ok</html>");

    struct Case {
        const char* name;
        qint64 bytes;
        bool announced;
    };
    const Case cases[] = {
        { "15 MB reply, read and decoded", qint64(15) << 20, true },
        { "50 MB announced, refused", qint64(50) << 20, true },
        { "50 MB unannounced, cut at 16 MB", qint64(50) << 20, false },
    };

    std::printf(
        "%-32s %10s %12s %10s %12s %14s\n", "case", "body MB", "baseline MB", "peak MB", "growth MB", "growth / body");
    for (const Case& c : cases) {
        // The server's copy of the page is made before the baseline.
        LoopbackHttpServer::Reply reply;
        reply.headers = { { "Content-Type", "text/html; charset=UTF-8" } };
        reply.body = resultPage(c.bytes);
        reply.announceLength = c.announced;
        server.setDefaultReply(reply);
        // A first small request opens the network stack's own memory.
        try {
            translate(client, server.url(QStringLiteral("/warm")).toString());
        } catch (const Exception&) {
        }

        const qint64 baseline = statusBytes("VmRSS");
        if (!resetPeak()) {
            std::printf("cannot reset the peak mark (/proc/self/clear_refs)\n");
            return 1;
        }
        QString outcome;
        try {
            const QString translation = translate(client, url);
            outcome = QStringLiteral("%1 characters").arg(translation.size());
        } catch (const Exception& e) {
            outcome = e.message();
        }
        const qint64 peak = statusBytes("VmHWM");
        const qint64 growth = peak - baseline;
        std::printf("%-32s %10.1f %12.1f %10.1f %12.1f %13.2fx   (%s)\n", c.name, mb(reply.body.size()), mb(baseline),
            mb(peak), mb(growth), double(growth) / double(reply.body.size()), qPrintable(outcome));
    }
    return 0;
}
