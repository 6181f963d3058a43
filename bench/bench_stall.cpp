// The longest time the window's thread goes without running its event loop
// while a person does something for the first time in a run: the first
// "Sinónimos" of a language (once its spelling marks are there, and right
// after a text is pasted), the first look-up on the dictionary page right
// after it shows, the first spelling marks of a language (typed, and a long
// text switched to another language), a translation press on this machine
// (the first and a second), translation as you type, the translation page
// first shown, "Revisar gramática"; a menu on a misspelled
// word, whose suggestions Hunspell makes on the window's thread; and start-up
// apart. A 1 ms timer on the window's thread is the watchdog: the longest gap
// between its ticks is the stall. On a busy machine part of a gap is the
// thread waiting for a processor, which the scheduler counts
// (/proc/thread-self/schedstat): the rest is the program's own stall, its
// work or its waiting on something. Each action runs in a fresh process, five
// times; the idle row is the floor of this machine at the time. A frame at
// 60 Hz is 16.7 ms.
// Run: QT_QPA_PLATFORM=offscreen bench_stall [action]

#include "CheckerPage.h"
#include "DictionaryPage.h"
#include "GrammarMarks.h"
#include "LanguageToolStandIn.h"
#include "LocalDictionary.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "SpellCheck.h"
#include "SpellContextMenu.h"
#include "SpellDictionaries.h"
#include "SpellHighlighter.h"
#include "StartPage.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// The window's thread's time on a processor and waiting for one, in ms,
// from the scheduler's own counts.
struct ThreadTimes {
    double running = 0;
    double queued = 0;
};

ThreadTimes threadTimes()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return { fields.value(0).toDouble() / 1e6, fields.value(1).toDouble() / 1e6 };
}

// Ticks every millisecond on the window's thread; a tick that comes late
// means the thread was busy, or waiting for something, or not given a
// processor. The last is the machine's load: what is left of a gap without
// it is the program's own stall.
class StallWatch final : public QObject {
public:
    struct Stall {
        double wallMs = 0;
        double cpuMs = 0; // the window's thread on a processor
        double queuedMs = 0; // ready to run, but the processors were busy
        double ownMs() const { return wallMs - queuedMs; }
    };
    struct Stalls {
        Stall longest; // on the clock
        Stall longestOwn; // without the time the machine's load took
    };

    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &StallWatch::tick);
    }

    void start()
    {
        m_stalls = {};
        m_clock.start();
        m_last = 0;
        m_lastTimes = threadTimes();
        m_timer.start();
    }

    Stalls stop()
    {
        tick();
        m_timer.stop();
        return m_stalls;
    }

private:
    void tick()
    {
        const double now = m_clock.nsecsElapsed() / 1e6;
        const ThreadTimes times = threadTimes();
        const Stall gap { now - m_last, times.running - m_lastTimes.running, times.queued - m_lastTimes.queued };
        if (gap.wallMs > m_stalls.longest.wallMs)
            m_stalls.longest = gap;
        if (gap.ownMs() > m_stalls.longestOwn.ownMs())
            m_stalls.longestOwn = gap;
        m_last = now;
        m_lastTimes = times;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    ThreadTimes m_lastTimes;
    Stalls m_stalls;
};

// Runs the event loop until `done` holds, looking every millisecond; never
// sleeps the thread, which the watchdog would count.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// About 10 KB of Spanish prose in lines of some 75 characters, one word in
// twenty misspelled.
QString longText()
{
    const QStringList words
        = QStringLiteral("el traductor muestra la canción en otro idioma mientras la escritora revisa cada frase con "
                         "cuidado y paciencia porque las palabras del texto original tienen matices que ninguna "
                         "máquina entiende todavía aunque los diccionarios ayudan bastante cuando aparecen dudas")
              .split(u' ');
    const QStringList typos { "cancion", "traductr", "dicionario", "escritra", "palabas", "idiona" };
    QStringList lines;
    int n = 0;
    while (lines.size() < 132) {
        QString line;
        while (line.size() < 75) {
            if (!line.isEmpty())
                line += u' ';
            line += n % 20 == 7 ? typos.at((n / 20) % typos.size()) : words.at((n * 7) % words.size());
            ++n;
        }
        lines << line + u'.';
    }
    return lines.join(u'\n');
}

bool hasMarks(const QPlainTextEdit* box)
{
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
        if (!b.layout()->formats().isEmpty())
            return true;
    }
    return false;
}

QMenu* synonymsOf(const QMenu* menu)
{
    for (QAction* a : menu->actions()) {
        if (a->menu() && a->text() == QStringLiteral("&Sinónimos"))
            return a->menu();
    }
    return nullptr;
}

bool filled(const QMenu* list)
{
    const QList<QAction*> entries = list->actions();
    return !entries.isEmpty() && !entries.constFirst()->text().startsWith(QStringLiteral("Cargando"));
}

// The menu of a right click on the word at `position` of the box, as the
// click delivers it.
QMenu* rightClick(QPlainTextEdit* box, int position)
{
    QTextCursor at(box->document());
    at.setPosition(position);
    const QPoint point = box->cursorRect(at).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, box->viewport()->mapToGlobal(point));
    QApplication::sendEvent(box->viewport(), &click);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void typeSlowly(QPlainTextEdit* box, const QString& text)
{
    for (const QChar c : text) {
        QTest::keyClick(box, c.toLatin1());
        idle(90);
    }
}

struct Window {
    MessageRecorder messages;
    TfSYS_HID window;

    Window()
    {
        window.tsConfigurar->cbMotor->setCurrentIndex(int(EngineSetting::LocalOnly));
        window.tsConfigurar->cbDiccionario->setCurrentIndex(int(DictionarySetting::LocalOnly));
        window.pcTools->setCurrentWidget(window.tsInicio);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the window did not show\n");
        // What start-up leaves for later is over before the action.
        idle(1500);
    }
    TranslationPage& translation() { return *window.tsGTranslator; }
    SpellDictionaries& spelling() { return *window.findChild<SpellCheck*>()->dictionaries(); }
    void selectLanguages(const char* from, const char* to)
    {
        if (window.pcTools->currentWidget() != window.tsGTranslator) {
            window.pcTools->setCurrentWidget(window.tsGTranslator);
            idle(500);
        }
        translation().icbIdiomaO->setCurrentIndex(translation().icbIdiomaO->findData(QLatin1String(from)));
        translation().icbIdiomaD->setCurrentIndex(translation().icbIdiomaD->findData(QLatin1String(to)));
    }
    // The language's dictionary read, its marks made, and nothing pending.
    bool ready(const char* code, bool withMarks = false)
    {
        const bool done = waitUntil([&] {
            return spelling().status(QLatin1String(code)) == SpellDictionaries::Status::Ready
                && (!withMarks || hasMarks(translation().mmoOrigen));
        });
        idle(500);
        return done;
    }
};

bool firstSynonyms(Window& w, const char* code, const QString& text)
{
    w.selectLanguages(code, code == QLatin1String("es") ? "en" : "es");
    w.translation().mmoOrigen->setPlainText(text);
    return w.ready(code);
}

const struct {
    const char* name;
    const char* description;
    std::function<bool(Window&)> before;
    std::function<bool(Window&)> action;
} kActions[] = {
    { "idle", "nothing at all, 3 s (the noise floor)", [](Window&) { return true; },
        [](Window&) {
            idle(3000);
            return true;
        } },
    { "synonyms-es", "first \"Sinónimos\", Spanish (source box)",
        [](Window& w) { return firstSynonyms(w, "es", QStringLiteral("una casa grande")); },
        [](Window& w) {
            QMenu* menu = rightClick(w.translation().mmoOrigen, 6);
            QMenu* list = menu ? synonymsOf(menu) : nullptr;
            if (!list)
                return false;
            menu->setActiveAction(list->menuAction());
            const bool ok = waitUntil([&] { return filled(list); });
            idle(300);
            menu->close();
            return ok;
        } },
    { "synonyms-de", "first \"Sinónimos\", German (source box)",
        [](Window& w) { return firstSynonyms(w, "de", QStringLiteral("ein großes Haus")); },
        [](Window& w) {
            QMenu* menu = rightClick(w.translation().mmoOrigen, 12);
            QMenu* list = menu ? synonymsOf(menu) : nullptr;
            if (!list)
                return false;
            menu->setActiveAction(list->menuAction());
            const bool ok = waitUntil([&] { return filled(list); });
            idle(300);
            menu->close();
            return ok;
        } },
    { "synonyms-now", "first \"Sinónimos\", French, right after the text is pasted",
        [](Window& w) {
            w.selectLanguages("fr", "es");
            return true;
        },
        [](Window& w) {
            w.translation().mmoOrigen->setPlainText(QStringLiteral("une grande maison"));
            QMenu* menu = rightClick(w.translation().mmoOrigen, 13);
            QMenu* list = menu ? synonymsOf(menu) : nullptr;
            if (!list)
                return false;
            menu->setActiveAction(list->menuAction());
            const bool ok = waitUntil([&] { return filled(list); });
            idle(300);
            menu->close();
            return ok;
        } },
    { "lookup", "first look-up, as the dictionary page shows", [](Window&) { return true; },
        [](Window& w) {
            DictionaryPage& page = *w.window.tsRAE;
            w.window.pcTools->setCurrentWidget(&page);
            page.eRae->setText(QStringLiteral("corrieron"));
            page.btRae->click();
            const bool ok = waitUntil(
                [&] { return page.tbDiccionario->toPlainText().contains(QStringLiteral("Forma de correr")); });
            idle(300);
            return ok;
        } },
    { "page", "the translation page first shown (its lists' marks read Apertium's modes)", [](Window&) { return true; },
        [](Window& w) {
            w.window.pcTools->setCurrentWidget(w.window.tsGTranslator);
            idle(300);
            return w.translation().icbIdiomaO->iconSize().width() > 16;
        } },
    { "grammar", "Revisar gramática, 3 KB, a stand-in server on loopback",
        [](Window& w) {
            static LanguageToolStandIn server;
            LanguageToolStandIn::Finding finding;
            finding.phrase = QStringLiteral("canción");
            finding.message = QStringLiteral("Prueba");
            finding.replacements = QStringList { QStringLiteral("cancion") };
            finding.ruleId = QStringLiteral("PRUEBA");
            server.setFindings({ finding });
            w.window.tsConfigurar->eURLLanguageTool->setText(server.baseUrl().toString());
            w.window.tsConfigurar->ckbLTPublico->setChecked(false);
            w.window.pcTools->setCurrentWidget(w.window.tsStilus);
            w.window.tsStilus->mStilus->setPlainText(longText().left(3000));
            idle(1000);
            return true;
        },
        [](Window& w) {
            w.window.tsStilus->btRevisarGramatica->click();
            idle(300);
            return w.messages.isEmpty() && !w.window.tsStilus->grammarMarks()->marks().isEmpty();
        } },
    { "marks-typed", "first spelling marks of a language, typed (French)",
        [](Window& w) {
            w.selectLanguages("fr", "es");
            w.translation().mmoOrigen->setFocus();
            return true;
        },
        [](Window& w) {
            typeSlowly(w.translation().mmoOrigen, QStringLiteral("la maisn "));
            return w.ready("fr", true);
        } },
    { "marks-10kb", "first spelling marks of a language, 10 KB box switched to it (Portuguese)",
        [](Window& w) {
            w.selectLanguages("es", "en");
            w.translation().mmoOrigen->setPlainText(longText());
            return w.ready("es", true);
        },
        [](Window& w) {
            w.translation().icbIdiomaO->setCurrentIndex(w.translation().icbIdiomaO->findData(QStringLiteral("pt")));
            return w.ready("pt", true);
        } },
    { "suggestions", "menu on a misspelled word (Hunspell's suggestions, Spanish)",
        [](Window& w) { return firstSynonyms(w, "es", QStringLiteral("una cancion")); },
        [](Window& w) {
            QMenu* menu = rightClick(w.translation().mmoOrigen, 6);
            if (!menu)
                return false;
            idle(300);
            menu->close();
            return true;
        } },
    { "press", "translation press, es>en on this machine, the first of the run",
        [](Window& w) {
            w.selectLanguages("es", "en");
            w.translation().mmoOrigen->setPlainText(
                QStringLiteral("La escritora revisa cada frase con cuidado porque las palabras tienen matices."));
            return true;
        },
        [](Window& w) {
            w.translation().btnTranslateO->click();
            idle(300);
            return !w.translation().mmoDestino->toPlainText().isEmpty() && w.messages.isEmpty();
        } },
    { "press-again", "translation press, es>en on this machine, a second one",
        [](Window& w) {
            w.selectLanguages("es", "en");
            w.translation().mmoOrigen->setPlainText(
                QStringLiteral("La escritora revisa cada frase con cuidado porque las palabras tienen matices."));
            w.translation().btnTranslateO->click();
            idle(500);
            w.translation().mmoDestino->clear();
            w.translation().mmoOrigen->setPlainText(
                QStringLiteral("Los diccionarios ayudan bastante cuando aparecen dudas sobre los acentos."));
            return !w.translation().mmoOrigen->toPlainText().isEmpty();
        },
        [](Window& w) {
            w.translation().btnTranslateO->click();
            idle(300);
            return !w.translation().mmoDestino->toPlainText().isEmpty() && w.messages.isEmpty();
        } },
    { "typing", "translation as you type, es>en, 30 keys 90 ms apart, to the last answer",
        [](Window& w) {
            w.selectLanguages("es", "en");
            w.translation().ckbAlEscribir->setChecked(true);
            w.translation().mmoOrigen->setFocus();
            return w.translation().ckbAlEscribir->isChecked();
        },
        [](Window& w) {
            typeSlowly(w.translation().mmoOrigen, QStringLiteral("la casa es grande y muy bonita"));
            const bool ok = waitUntil([&] {
                return w.translation().mmoDestino->toPlainText().contains(QStringLiteral("pretty"), Qt::CaseInsensitive)
                    || w.translation().mmoDestino->toPlainText().contains(
                        QStringLiteral("beautiful"), Qt::CaseInsensitive);
            });
            idle(300);
            return ok;
        } },
};

// A child prints: <longest gap> <its cpu> <its queued> <longest own stall>
// <its cpu> <its queued> <action ms> <1 if the action did what it should>.
void printStalls(const StallWatch::Stalls& s, double actionMs, bool ok)
{
    std::printf("%.2f %.2f %.2f %.2f %.2f %.2f %.2f %d\n", s.longest.wallMs, s.longest.cpuMs, s.longest.queuedMs,
        s.longestOwn.wallMs, s.longestOwn.cpuMs, s.longestOwn.queuedMs, actionMs, ok ? 1 : 0);
}

int runChild(const QString& name)
{
    if (name == QLatin1String("startup")) {
        // From before the window exists to its first tick on screen, then
        // the stalls of the two seconds after.
        QElapsedTimer clock;
        clock.start();
        const ThreadTimes before = threadTimes();
        StallWatch watch;
        MessageRecorder messages;
        TfSYS_HID window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        const ThreadTimes shown = threadTimes();
        std::printf("%.2f %.2f %.2f ", clock.nsecsElapsed() / 1e6, shown.running - before.running,
            shown.queued - before.queued);
        watch.start();
        idle(2000);
        printStalls(watch.stop(), 2000, true);
        return 0;
    }
    for (const auto& a : kActions) {
        if (name != QLatin1String(a.name))
            continue;
        Window w;
        if (!a.before(w)) {
            printStalls({}, 0, false);
            return 0;
        }
        StallWatch watch;
        QElapsedTimer clock;
        clock.start();
        watch.start();
        const bool ok = a.action(w);
        const StallWatch::Stalls stalls = watch.stop();
        printStalls(stalls, clock.nsecsElapsed() / 1e6, ok);
        return 0;
    }
    return 2;
}

QList<QByteArray> runOnce(const QString& name)
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), name });
    p.waitForFinished(-1);
    return p.readAllStandardOutput().trimmed().split(' ');
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double maximum(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0)) : QString();
}

// One run's figures, as a child prints them.
struct Run {
    StallWatch::Stall longest;
    StallWatch::Stall longestOwn;
    double actionMs = 0;
};

struct Figures {
    std::vector<Run> runs;
    int failed = 0;

    void add(const QList<QByteArray>& fields, qsizetype from = 0)
    {
        const auto at = [&](qsizetype i) { return fields.value(from + i).toDouble(); };
        if (fields.value(from + 7) != "1") {
            ++failed;
            return;
        }
        runs.push_back({ { at(0), at(1), at(2) }, { at(3), at(4), at(5) }, at(6) });
    }
    // The run in the middle by `key`, and the worst by it.
    template <typename Key> std::pair<Run, Run> middleAndWorst(Key key) const
    {
        if (runs.empty())
            return {};
        std::vector<Run> sorted = runs;
        std::sort(sorted.begin(), sorted.end(), [&](const Run& a, const Run& b) { return key(a) < key(b); });
        return { sorted[sorted.size() / 2], sorted.back() };
    }
};

void printRow(const char* name, const Figures& f, const QString& what)
{
    const auto [ownMiddle, ownWorst] = f.middleAndWorst([](const Run& r) { return r.longestOwn.ownMs(); });
    const auto [gapMiddle, gapWorst] = f.middleAndWorst([](const Run& r) { return r.longest.wallMs; });
    const auto [actionMiddle, actionWorst] = f.middleAndWorst([](const Run& r) { return r.actionMs; });
    const StallWatch::Stall& own = ownMiddle.longestOwn;
    std::printf("%-12s %7.1f %7.1f %6.1f %6.1f  %7.1f %7.1f %6.1f  %7.0f  %s%s\n", name, own.ownMs(),
        ownWorst.longestOwn.ownMs(), own.cpuMs, std::max(0.0, own.ownMs() - own.cpuMs), gapMiddle.longest.wallMs,
        gapWorst.longest.wallMs, gapMiddle.longest.queuedMs, actionMiddle.actionMs, qPrintable(what),
        f.failed ? qPrintable(QStringLiteral(" (%1 runs failed)").arg(f.failed)) : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--child") {
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    constexpr int kRuns = 5;
    std::printf("Stalls of the window's thread, %d fresh runs each (%d threads, load average %s)\n", kRuns,
        QThread::idealThreadCount(), qPrintable(loadAverage()));
    std::printf("%-12s %7s %7s %6s %6s  %7s %7s %6s  %7s  %s\n", "", "own", "", "", "", "gap", "", "", "", "");
    std::printf("%-12s %7s %7s %6s %6s  %7s %7s %6s  %7s  %s\n", "action", "median", "worst", "cpu", "wait", "median",
        "worst", "queued", "action", "what");
    for (const auto& a : kActions) {
        if (!only.isEmpty() && only != QLatin1String(a.name))
            continue;
        Figures f;
        for (int i = 0; i < kRuns; ++i)
            f.add(runOnce(QLatin1String(a.name)));
        printRow(a.name, f, QString::fromUtf8(a.description));
    }
    if (only.isEmpty() || only == QLatin1String("startup")) {
        Figures after;
        std::vector<double> shown, shownCpu, shownQueued;
        for (int i = 0; i < kRuns; ++i) {
            const QList<QByteArray> f = runOnce(QStringLiteral("startup"));
            shown.push_back(f.value(0).toDouble());
            shownCpu.push_back(f.value(1).toDouble());
            shownQueued.push_back(f.value(2).toDouble());
            after.add(f, 3);
        }
        printRow("after-start", after, QStringLiteral("the 2 s after the window first shows"));
        std::printf("\nStart-up, the window built and shown (one stall by nature): median %.0f ms, worst %.0f (cpu "
                    "%.0f, queued %.0f)\n",
            median(shown), maximum(shown), median(shownCpu), median(shownQueued));
    }
    std::printf("(ms. own: the longest gap between the watchdog's 1 ms ticks less the time the thread waited for a "
                "processor, median and worst of the runs, with the thread's processor time in it and the rest, time it "
                "waited on something; gap: the longest gap on the clock, and the time in it the thread was ready but "
                "queued behind other processes; action: how long the action took)\n");
    return 0;
}
