// Filling the checker's text area with a large text: the time from handing
// the value to the page until the engine has laid the text area out, for
// ordinary lines and for text full of line separators (U+2028, as pasted
// from some editors), in the default monospace font and in one without a
// glyph for the separator (each separator then comes from a fallback font,
// and the layout time grows with the square of the size).
// Run: QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 bench_formfill
// (the second variable only when running as root).

#include "HtmlForms.h"
#include "WaitFor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString fontFor(const QString& pattern)
{
    QProcess match;
    match.start(QStringLiteral("fc-match"), { pattern });
    if (!match.waitForFinished())
        return QStringLiteral("(fc-match not available)");
    return QString::fromUtf8(match.readAllStandardOutput()).trimmed();
}

bool load(QWebEnginePage& page, const QString& fontFamily)
{
    bool done = false;
    bool ok = false;
    const auto watch = QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [&](bool success) {
        done = true;
        ok = success;
    });
    const QString style
        = fontFamily.isEmpty() ? QString() : QStringLiteral("textarea{font-family:'%1'}").arg(fontFamily);
    page.setHtml(QStringLiteral("<!DOCTYPE html><meta charset=utf-8><style>%1</style>"
                                "<form><textarea name=txt cols=80 rows=20></textarea></form>")
                     .arg(style));
    waitFor([&] { return done; }, 600000);
    QObject::disconnect(watch);
    return ok;
}

// Milliseconds until the text area holding text has been laid out.
double fillMs(QWebEnginePage& page, const QString& text)
{
    QElapsedTimer t;
    t.start();
    SetFormFieldValue(&page, 0, QStringLiteral("txt"), text);
    bool laidOut = false;
    page.runJavaScript(QStringLiteral("document.forms[0].txt.scrollHeight"), [&](const QVariant&) { laidOut = true; });
    waitFor([&] { return laidOut; }, 600000);
    const double ms = t.nsecsElapsed() / 1e6;
    SetFormFieldValue(&page, 0, QStringLiteral("txt"), QString());
    return ms;
}

QString textOf(qsizetype size, bool separators)
{
    const QString line = separators ? QStringLiteral("Él dijo \"hola\" y se fue;\u2028")
                                    : QStringLiteral("Él dijo \"hola\" y se fue;\n");
    QString text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);

    std::printf("monospace font: %s\n", qPrintable(fontFor(QStringLiteral("monospace"))));
    std::printf("%-22s %-13s %8s %12s\n", "text area font", "text", "size", "median ms");
    struct Font {
        const char* label;
        QString family;
        qsizetype largest; // without the glyph the time grows with the square of the size
    };
    const Font fonts[] = {
        { "default monospace", QString(), 1024 * 1024 },
        { "DejaVu Sans Mono", QStringLiteral("DejaVu Sans Mono"), 256 * 1024 },
    };
    for (const Font& font : fonts) {
        if (!load(page, font.family)) {
            std::fprintf(stderr, "the page did not load\n");
            return 1;
        }
        for (const bool separators : { false, true }) {
            for (qsizetype size = 32 * 1024; size <= font.largest; size *= 2) {
                const QString text = textOf(size, separators);
                std::vector<double> runs;
                for (int i = 0; i < 3; ++i)
                    runs.push_back(fillMs(page, text));
                std::sort(runs.begin(), runs.end());
                std::printf("%-22s %-13s %5lld KB %12.1f\n", font.label, separators ? "U+2028 lines" : "plain lines",
                    static_cast<long long>(size / 1024), runs[1]);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
