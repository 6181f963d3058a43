// What spelling marks cost while typing: one keystroke (the key, the
// document's update and the repaint of the box) in a 10 KB Spanish text, as
// 132 lines and as one line, with the marks on and off in the same run,
// medians of interleaved runs; then pasting a 1 MB text. Then the time each
// language's dictionary takes to read (in the worker thread) and to suggest
// for a misspelled word (on the window's thread, when the context menu opens).
// First of all, what a language list turned by the mouse wheel costs: the
// resident memory before and after 13 wheel steps over the list, quick ones
// and ones slow enough for each language to be read, and how long dropping
// the dictionaries takes right after quick steps (as at exit).
// Run: QT_QPA_PLATFORM=offscreen bench_spelling

#include "IgnoredWords.h"
#include "Languages.h"
#include "SpellCheck.h"
#include "SpellDictionaries.h"
#include "SpellDictionary.h"
#include "SpellHighlighter.h"
#include "WaitFor.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QThreadPool>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// About 10 KB of Spanish prose in 132 lines, one word in twenty misspelled.
QString sampleText(bool oneLine)
{
    const QStringList words
        = QStringLiteral("el traductor muestra la canción en otro idioma mientras la escritora revisa cada frase con "
                         "cuidado y paciencia porque las palabras del texto original tienen matices que ninguna "
                         "máquina entiende todavía aunque los diccionarios ayudan bastante cuando aparecen dudas sobre "
                         "acentos tildes mayúsculas plurales verbos irregulares y expresiones de uso cotidiano")
              .split(u' ');
    const QStringList typos { "cancion", "traductr", "dicionario", "escritra", "palabas", "idiona" };
    QStringList lines;
    int n = 0;
    while (lines.size() < 132) {
        QString line;
        while (line.size() < 75) {
            if (!line.isEmpty())
                line += u' ';
            line += (n % 20 == 7) ? typos.at((n / 20) % typos.size()) : words.at((n * 7) % words.size());
            ++n;
        }
        lines << line + u'.';
    }
    return lines.join(oneLine ? QStringLiteral(" ") : QStringLiteral("\n"));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds for one key: delivered, the document and its marks updated,
// and the box painted.
double keystrokeMs(QPlainTextEdit& box, Qt::Key key, char text)
{
    QElapsedTimer t;
    t.start();
    if (text)
        QTest::keyClick(&box, text);
    else
        QTest::keyClick(&box, key);
    box.viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

struct Box {
    QPlainTextEdit edit;
    SpellHighlighter* highlighter;
    std::vector<double> runs;
};

// language: the dictionary the box checks with; "en" marks nearly every
// word of the Spanish text, as when the list is on the wrong language.
void measure(bool oneLine, const QString& language, SpellDictionaries& dictionaries, const IgnoredWords& ignored)
{
    const QString text = sampleText(oneLine);
    Box on, off;
    for (Box* b : { &on, &off }) {
        b->edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        b->edit.resize(762, 218);
        QFont font = b->edit.font();
        font.setPixelSize(13);
        b->edit.setFont(font);
        b->highlighter = new SpellHighlighter(&b->edit, &dictionaries, &ignored);
        b->highlighter->setLanguage(language);
        b->highlighter->setActive(b == &on);
        b->edit.setPlainText(text);
        b->edit.show();
        b->edit.setFocus();
    }
    waitFor([&] { return dictionaries.dictionary(language) != nullptr; }, 120000);
    waitFor([&] { return !on.edit.document()->begin().layout()->formats().isEmpty(); }, 120000);
    int marks = 0;
    for (QTextBlock b = on.edit.document()->begin(); b.isValid(); b = b.next())
        marks += int(b.layout()->formats().size());

    // Typing words into the middle of the text, then taking them back.
    const QStringList typed { "hola", "cancion", "otra", "vez", "escrbir" };
    for (Box* b : { &on, &off }) {
        QTextCursor c(b->edit.document());
        c.setPosition(int(text.size() / 2));
        c.movePosition(QTextCursor::EndOfWord);
        b->edit.setTextCursor(c);
        b->edit.ensureCursorVisible();
        QCoreApplication::processEvents();
    }
    for (int round = 0; round < 12; ++round) {
        for (const QString& word : typed) {
            const QString keys = QLatin1Char(' ') + word;
            Box* const order[2] = { round % 2 ? &on : &off, round % 2 ? &off : &on };
            for (Box* b : order) {
                for (const QChar k : keys)
                    b->runs.push_back(keystrokeMs(b->edit, Qt::Key_unknown, char(k.unicode())));
                for (qsizetype i = 0; i < keys.size(); ++i)
                    b->runs.push_back(keystrokeMs(b->edit, Qt::Key_Backspace, 0));
                QCoreApplication::processEvents();
            }
        }
    }
    if (on.edit.toPlainText() != text || off.edit.toPlainText() != text)
        std::fprintf(stderr, "the text did not come back\n");
    const double onMs = median(on.runs);
    const double offMs = median(off.runs);
    std::printf("%-10s %-5s %8lld %6lld %6d %10.3f %10.3f %7.2fx\n", oneLine ? "one line" : "132 lines",
        qPrintable(language), static_cast<long long>(text.size()), static_cast<long long>(on.runs.size()), marks, onMs,
        offMs, onMs / offMs);
    std::fflush(stdout);
}

// Milliseconds to paste a large text (100 times the 132 lines, 1 MB) into
// an empty box and paint it, the marks on and off, the words' verdicts
// already known.
void measurePaste(SpellDictionaries& dictionaries, const IgnoredWords& ignored)
{
    const QString text = sampleText(false).append(u'\n').repeated(100);
    std::vector<double> runs[2];
    for (int round = 0; round < 3; ++round) {
        for (const bool active : { true, false }) {
            QPlainTextEdit box;
            box.resize(762, 218);
            auto* highlighter = new SpellHighlighter(&box, &dictionaries, &ignored);
            highlighter->setLanguage(QStringLiteral("es"));
            highlighter->setActive(active);
            box.show();
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            box.setPlainText(text);
            box.viewport()->repaint();
            runs[active ? 0 : 1].push_back(t.nsecsElapsed() / 1e6);
        }
    }
    const double onMs = median(runs[0]);
    const double offMs = median(runs[1]);
    std::printf("%-10s %-5s %8lld %6s %6s %10.1f %10.1f %7.2fx\n", "1 MB paste", "es",
        static_cast<long long>(text.size()), "-", "-", onMs, offMs, onMs / offMs);
    std::fflush(stdout);
}

// Resident memory of this process in MiB, from /proc/self/status.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// One notch of a mouse wheel turned towards the user over a list.
void wheelDown(QComboBox& list)
{
    const QPointF at = QRectF(list.rect()).center();
    QWheelEvent event(
        at, list.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&list, &event);
}

bool settled(const SpellDictionaries& dictionaries)
{
    const QStringList entries = vexa::languageEntries();
    return std::none_of(entries.cbegin(), entries.cend(), [&](const QString& entry) {
        return dictionaries.status(vexa::languageCode(entry)) == SpellDictionaries::Status::Loading;
    });
}

// A text box in Spanish with its language list, 13 wheel steps from the
// first entry to the last, one every stepMs (40 ms: a quick turn of the
// wheel). Either everything is left to settle and memory is read, or the
// spelling object goes away right after the last step, as at exit.
void measureWheel(int stepMs, bool leaveAtOnce)
{
    QWidget window;
    auto* list = new QComboBox(&window);
    list->addItems(vexa::languageEntries());
    auto* box = new QPlainTextEdit(&window);
    box->setGeometry(0, 30, 400, 200);
    box->setPlainText(QStringLiteral("La canción del verano"));
    auto spelling = std::make_unique<SpellCheck>(nullptr);
    spelling->attach(box, list);
    SpellDictionaries* dictionaries = spelling->dictionaries();
    window.show();
    waitFor([&] { return dictionaries->dictionary(QStringLiteral("es")) != nullptr; }, 120000);
    const double before = residentMiB();
    for (int step = 0; step < 13; ++step) {
        wheelDown(*list);
        QTest::qWait(stepMs);
    }
    if (leaveAtOnce) {
        QElapsedTimer t;
        t.start();
        spelling.reset();
        std::printf("leaving right after 13 steps, one every %d ms: %.1f ms\n", stepMs, t.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        // A load still running finishes on its own; the figures after this
        // must not include it.
        QThreadPool::globalInstance()->waitForDone();
        return;
    }
    QElapsedTimer t;
    t.start();
    const QString resting = vexa::languageCode(list->currentText());
    waitFor([&] { return dictionaries->dictionary(resting) && settled(*dictionaries); }, 120000);
    const double settleMs = t.nsecsElapsed() / 1e6;
    int loaded = 0;
    for (const QString& entry : vexa::languageEntries())
        loaded += dictionaries->dictionary(vexa::languageCode(entry)) ? 1 : 0;
    std::printf("13 wheel steps, one every %d ms, resident %.1f MiB -> %.1f MiB, %d dictionaries in memory, settled "
                "%.0f ms after the last step\n",
        stepMs, before, residentMiB(), loaded, settleMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    measureWheel(40, false);
    measureWheel(600, false);
    measureWheel(40, true);
    std::printf("\n");

    SpellDictionaries dictionaries;
    IgnoredWords ignored;

    std::printf("%-10s %-5s %8s %6s %6s %10s %10s %8s\n", "text", "dict", "chars", "keys", "marks", "on ms", "off ms",
        "on/off");
    for (const char* language : { "es", "en" }) {
        measure(false, QLatin1String(language), dictionaries, ignored);
        measure(true, QLatin1String(language), dictionaries, ignored);
    }
    measurePaste(dictionaries, ignored);

    // Each language read alone, one after the other, as the worker does.
    std::printf("\n%-5s %10s %14s %s\n", "lang", "read ms", "suggest ms", "word");
    const struct {
        const char* code;
        const char* typo;
    } languages[] = {
        { "es", "cancion" },
        { "en", "colur" },
        { "fr", "aujourdhui" },
        { "de", "Strase" },
        { "pt", "coracao" },
        { "it", "citta" },
        { "ca", "estiuu" },
        { "gl", "galeggo" },
        { "ga", "Eireannach" },
        { "sv", "smorgas" },
        { "no", "blabaersyltetoy" },
        { "da", "rodgrod" },
        { "is", "thjod" },
        { "nl", "fietss" },
    };
    SpellDictionaries fresh;
    for (const auto& l : languages) {
        const QString code = QLatin1String(l.code);
        fresh.acquire(code);
        if (!waitFor([&] { return fresh.status(code) != SpellDictionaries::Status::Loading; }, 120000)) {
            std::printf("%-5s %10s\n", l.code, "timeout");
            continue;
        }
        SpellDictionary* d = fresh.dictionary(code);
        if (!d) {
            std::printf("%-5s %10s\n", l.code, "missing");
            continue;
        }
        QElapsedTimer t;
        t.start();
        const QStringList suggestions = d->suggestions(QLatin1String(l.typo), 6);
        const double suggestMs = t.nsecsElapsed() / 1e6;
        std::printf("%-5s %10lld %14.1f %s -> %s\n", l.code, static_cast<long long>(fresh.loadMilliseconds(code)),
            suggestMs, l.typo, qPrintable(suggestions.value(0)));
        std::fflush(stdout);
    }
    return 0;
}
