// This machine's translator: the time of our chain of Apertium's programs
// beside the `apertium -u` script on the same text in the same run (median
// of several runs, taken in turns), and the chain's memory: the sum of each
// process's peak resident size, sampled while it runs. Then the warm
// pipelines beside the cold chain on the same paragraphs: the first request
// (start and load), median and 95th percentile of the next 50, and the
// memory of the warm processes. Then, in the window, from a keystroke to the
// lower box painted with its answer while translating as you type. Then the
// routes between the fourteen languages of the lists.
// Run: QT_QPA_PLATFORM=offscreen bench_apertium
#include "ApertiumMode.h"
#include "ApertiumTranslator.h"
#include "ChildProcesses.h"
#include "Exception.h"
#include "JobWait.h"
#include "Languages.h"
#include "TranslationPage.h"
#include "WarmPipelines.h"
#include "WarmPlan.h"
#include "WarmTranslationJob.h"
#include "vexa_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 7;

const char* const kParagraph
    = "El pueblo se despierta temprano cuando llega el verano. Los panaderos encienden los hornos antes del "
      "amanecer y el olor del pan recién hecho recorre las calles estrechas. Más tarde abren las tiendas, los niños "
      "corren hacia la plaza y los mayores se sientan a la sombra de los árboles para hablar del tiempo, de la "
      "cosecha y de las noticias que trae la radio. Al mediodía el calor obliga a todos a volver a casa, y durante "
      "unas horas solo se oye el canto de las cigarras. Por la tarde, cuando el sol baja, la vida vuelve a las calles "
      "y las familias pasean junto al río hasta que se hace de noche.";

const char* const kMore[] = {
    "La biblioteca municipal ocupa un antiguo convento restaurado hace pocos años. En sus salas se guardan libros "
    "de historia local, mapas del siglo pasado y fotografías que muestran cómo era la comarca antes de que llegara "
    "el ferrocarril. Los estudiantes acuden por las tardes a preparar sus exámenes, y los jubilados leen el "
    "periódico mientras esperan a que empiece el taller de escritura.",
    "Según el informe publicado ayer, el consumo de agua ha bajado un doce por ciento en el último año. Las "
    "autoridades atribuyen la mejora a las nuevas tuberías y a las campañas de ahorro en los colegios. Sin embargo, "
    "los agricultores advierten de que la sequía sigue siendo un problema grave y piden ayudas para modernizar el "
    "riego de sus tierras.",
    "Para preparar la receta hay que cortar las verduras en trozos pequeños, calentar el aceite en una sartén y "
    "añadir primero la cebolla. Cuando esté dorada se echan el pimiento y el tomate, se sala al gusto y se deja "
    "cocer a fuego lento durante veinte minutos. Se sirve caliente, acompañado de pan o de arroz blanco.",
};

QString tenKilobytes()
{
    QString text = QString::fromUtf8(kParagraph);
    for (int i = 0; text.toUtf8().size() < 10 * 1024; ++i)
        text += QStringLiteral("\n\n") + QString::fromUtf8(kMore[i % std::size(kMore)]);
    return text;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double percentile95(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * 0.95)));
}

// Fifty-one paragraphs of two or three sentences, each a different mix of
// the sentences above.
QStringList paragraphs()
{
    QStringList sentences;
    for (const char* text : { kParagraph, kMore[0], kMore[1], kMore[2] }) {
        for (const QString& s : QString::fromUtf8(text).split(QStringLiteral(". "), Qt::SkipEmptyParts))
            sentences.append(s.endsWith(QLatin1Char('.')) ? s : s + QLatin1Char('.'));
    }
    QStringList result;
    for (int i = 0; result.size() < 51; ++i) {
        QStringList picked;
        for (int k = 0; k < 2 + i % 2; ++k)
            picked.append(sentences.at((i * 7 + k * 5) % sentences.size()));
        result.append(picked.join(QLatin1Char(' ')));
    }
    return result;
}

// Resident and proportional size of a process, in bytes.
QPair<qint64, qint64> rssAndPss(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return { -1, -1 };
    qint64 rss = 0, pss = 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const qint64 kb = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        if (line.startsWith("Rss:"))
            rss = kb * 1024;
        else if (line.startsWith("Pss:"))
            pss = kb * 1024;
    }
    return { rss, pss };
}

// One translation as a press of the translation button runs it.
QString translate(ApertiumTranslator& translator, const QString& to, const QString& text)
{
    const std::unique_ptr<TranslationJob> job = translator.translate(QStringLiteral("es"), to, text, RequestLimits());
    vexa::runJob(*job);
    return job->result();
}

double warmSeconds(WarmPipelines& pool, const QString& key, const QList<ChainPart>& plan,
    const QList<ProcessStage>& cold, const QString& text, QString* answer)
{
    QElapsedTimer clock;
    clock.start();
    WarmTranslationJob job(pool, key, plan, cold, text);
    vexa::runJob(job);
    *answer = job.result();
    return clock.nsecsElapsed() / 1e9;
}

void warmTable(ApertiumTranslator& translator)
{
    const QStringList texts = paragraphs();
    std::printf("\nWarm pipelines beside the cold chain, %lld paragraphs of %lld-%lld bytes\n", qint64(texts.size()),
        qint64(std::min_element(texts.begin(), texts.end(), [](auto& a, auto& b) { return a.size() < b.size(); })
                   ->toUtf8()
                   .size()),
        qint64(std::max_element(texts.begin(), texts.end(), [](auto& a, auto& b) { return a.size() < b.size(); })
                   ->toUtf8()
                   .size()));
    std::printf("%-6s %9s %9s %9s %9s %8s %8s %8s %6s\n", "pair", "first ms", "warm med", "warm p95", "cold med",
        "cold/wm", "RSS MiB", "PSS MiB", "same");
    for (const char* to : { "en", "ca", "gl", "pt", "fr", "it" }) {
        const Route route = translator.route(QStringLiteral("es"), QLatin1String(to));
        if (route.isEmpty())
            continue;
        QList<QList<ProcessStage>> modes;
        for (const RouteStep& step : route)
            modes.append(vexa::readModeFile(translator.modesDirectory(), step.name));
        const QList<ChainPart> plan = vexa::warmPlan(modes);
        const QList<ProcessStage> cold = translator.pipeline(route);
        WarmPipelines pool;
        QString answer;
        const double first = warmSeconds(pool, route.first().name, plan, cold, texts.first(), &answer);
        QList<double> warm;
        QStringList answers;
        for (qsizetype i = 1; i < texts.size(); ++i) {
            warm << warmSeconds(pool, route.first().name, plan, cold, texts.at(i), &answer);
            answers << answer;
        }
        qint64 rss = 0, pss = 0;
        for (const qint64 pid : pool.processIds()) {
            const auto [r, p] = rssAndPss(pid);
            rss += r;
            pss += p;
        }
        // The cold chain on every fifth of the same paragraphs: it takes a
        // second or two each on a busy machine.
        QList<double> coldTimes;
        bool same = true;
        for (qsizetype i = 1; i < texts.size(); i += 5) {
            QElapsedTimer clock;
            clock.start();
            const QString reference = translate(translator, QLatin1String(to), texts.at(i));
            coldTimes << clock.nsecsElapsed() / 1e9;
            same = same && reference == answers.at(i - 1);
        }
        std::printf("es-%-3s %9.1f %9.1f %9.1f %9.1f %7.0fx %8.1f %8.1f %6s\n", to, first * 1000, median(warm) * 1000,
            percentile95(warm) * 1000, median(coldTimes) * 1000, median(coldTimes) / median(warm), rss / 1048576.0,
            pss / 1048576.0, same ? "yes" : "NO");
    }
    std::printf("(first: start and load; warm: the next %lld requests, each a job with its deformatter, tagger and "
                "reformatter started for it; cold: the chain on every fifth; memory: the warm processes after the "
                "last request, from /proc/<pid>/smaps_rollup; same = warm answers equal to cold ones)\n",
        qint64(texts.size() - 1));
}

qint64 peakOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Each child process's peak resident size, sampled every few milliseconds
// while our chain runs (its wait keeps timers running).
class ChildPeaks final {
public:
    ChildPeaks()
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { sample(); });
        m_timer.start(5);
    }
    qint64 total() const
    {
        qint64 sum = 0;
        for (const qint64 peak : m_peaks)
            sum += peak;
        return sum;
    }

private:
    void sample()
    {
        for (const QString& child : childProcesses()) {
            const qint64 pid = child.section(u' ', 0, 0).toLongLong();
            m_peaks[pid] = qMax(m_peaks.value(pid), peakOf(pid));
        }
    }

    QTimer m_timer;
    QHash<qint64, qint64> m_peaks;
};

double scriptSeconds(const QString& mode, const QByteArray& input, QByteArray* output)
{
    QElapsedTimer clock;
    clock.start();
    QProcess script;
    script.start(QStringLiteral("apertium"), { QStringLiteral("-u"), mode });
    script.write(input);
    script.closeWriteChannel();
    script.waitForFinished(-1);
    *output = script.readAllStandardOutput();
    return clock.nsecsElapsed() / 1e9;
}

// A fifty-word paragraph.
QString fiftyWords()
{
    const QStringList words = QString::fromUtf8(kParagraph).split(QLatin1Char(' '));
    return words.mid(0, 50).join(QLatin1Char(' '));
}

// Notes when the lower box is painted showing the awaited answer.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QPlainTextEdit* box)
        : m_box(box)
    {
        box->viewport()->installEventFilter(this);
    }
    QString awaited;
    QElapsedTimer clock;
    double seconds = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && seconds < 0 && !awaited.isEmpty() && m_box->toPlainText() == awaited)
            seconds = clock.nsecsElapsed() / 1e9;
        return false;
    }

private:
    QPlainTextEdit* m_box;
};

void keystrokeTable()
{
    constexpr int kStrokes = 21;
    const QString text = fiftyWords();
    std::printf(
        "\nTranslation as you type in the window: a key that ends a 50-word paragraph (%lld bytes), or takes its "
        "last letter away, to the lower box painted with the answer\n",
        qint64(text.toUtf8().size()));
    std::printf("%-6s %9s %9s %9s\n", "pair", "first ms", "median", "p95");
    for (const char* to : { "en", "ca", "pt" }) {
        TfSYS_HID window;
        window.tsGTranslator->setTypingPause(std::chrono::milliseconds(0));
        window.pcTools->setCurrentWidget(window.tsGTranslator);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return;
        window.tsGTranslator->icbIdiomaO->setCurrentIndex(
            window.tsGTranslator->icbIdiomaO->findData(QStringLiteral("es")));
        window.tsGTranslator->icbIdiomaD->setCurrentIndex(
            window.tsGTranslator->icbIdiomaD->findData(QLatin1String(to)));
        window.tsGTranslator->ckbAlEscribir->setChecked(true);
        window.tsGTranslator->mmoOrigen->setFocus();
        PaintWatch watch(window.tsGTranslator->mmoDestino);
        ApertiumTranslator cold(ApertiumTranslator::defaultModesDirectory(), ApertiumTranslator::Pipelines::Cold);
        const QString answers[]
            = { translate(cold, QLatin1String(to), text.chopped(1)), translate(cold, QLatin1String(to), text) };
        const auto stroke = [&](bool whole) {
            watch.awaited = answers[whole];
            watch.seconds = -1;
            watch.clock.start();
            if (whole)
                QTest::keyClick(window.tsGTranslator->mmoOrigen, text.back().toLatin1());
            else
                QTest::keyClick(window.tsGTranslator->mmoOrigen, Qt::Key_Backspace);
            if (!QTest::qWaitFor([&] { return watch.seconds >= 0; }, 60000))
                return -1.0;
            return watch.seconds;
        };
        window.tsGTranslator->mmoOrigen->setPlainText(text.chopped(1));
        window.tsGTranslator->mmoOrigen->moveCursor(QTextCursor::End);
        const double first = stroke(true);
        QList<double> times;
        for (int i = 0; i < kStrokes; ++i)
            times << stroke(i % 2 == 1);
        std::printf("es-%-3s %9.1f %9.1f %9.1f\n", to, first * 1000, median(times) * 1000, percentile95(times) * 1000);
    }
    std::printf("(the 300 ms pause after the last key set to 0 here: a person sees the answer that much later; first: "
                "the route's pipeline starts; then %d keys, each awaiting its answer)\n",
        kStrokes);
}

void routeMatrix()
{
    ApertiumTranslator translator;
    QStringList codes;
    for (const QString& entry : vexa::languageEntries())
        codes << vexa::languageCode(entry);
    std::printf("\nRoutes on this machine (row: from, column: to; D direct, E through Spanish, C through Catalan)\n");
    std::printf("     ");
    for (const QString& to : codes)
        std::printf(" %-2s", qPrintable(to));
    std::printf("\n");
    int direct = 0, pivot = 0;
    for (const QString& from : codes) {
        std::printf("  %-2s ", qPrintable(from));
        for (const QString& to : codes) {
            const Route route = translator.route(from, to);
            const char* mark = from == to ? "." : "-";
            if (route.size() == 1) {
                mark = "D";
                ++direct;
            } else if (route.size() == 2) {
                mark = route.first().to == QLatin1String("es") ? "E" : "C";
                ++pivot;
            }
            std::printf(" %-2s", mark);
        }
        std::printf("\n");
    }
    std::printf("%d direct, %d through a pivot, %d without a route (of %d ordered pairs)\n", direct, pivot,
        int(codes.size() * (codes.size() - 1)) - direct - pivot, int(codes.size() * (codes.size() - 1)));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The cold chain, as a press ran it before the pipelines stayed warm.
    ApertiumTranslator translator(ApertiumTranslator::defaultModesDirectory(), ApertiumTranslator::Pipelines::Cold);
    if (!translator.installed()) {
        std::printf("Apertium is not installed\n");
        return 1;
    }
    const struct {
        const char* name;
        QString text;
    } texts[] = { { "paragraph", QString::fromUtf8(kParagraph) }, { "10 KB", tenKilobytes() } };

    std::printf("%-6s %-10s %7s %10s %10s %7s %11s %6s\n", "pair", "text", "bytes", "chain ms", "script ms", "ratio",
        "chain MB", "same");
    for (const char* to : { "en", "ca", "gl", "pt" }) {
        const Route route = translator.route(QStringLiteral("es"), QLatin1String(to));
        if (route.size() != 1) {
            std::printf("es-%s: no direct mode\n", to);
            continue;
        }
        for (const auto& t : texts) {
            const QByteArray input = t.text.toUtf8();
            QList<double> chain, script;
            qint64 memory = 0;
            bool same = true;
            for (int run = 0; run < kRuns; ++run) {
                QString ours;
                QElapsedTimer clock;
                clock.start();
                try {
                    ours = translate(translator, QLatin1String(to), t.text);
                } catch (const Exception& e) {
                    std::printf("es-%s: %s\n", to, qPrintable(e.message()));
                    return 1;
                }
                chain << clock.nsecsElapsed() / 1e9;
                QByteArray reference;
                script << scriptSeconds(route.first().name, input, &reference);
                same = same && ours.toUtf8() == reference;
            }
            // Memory in a run of its own: sampling takes time.
            {
                const ChildPeaks peaks;
                translate(translator, QLatin1String(to), t.text);
                memory = peaks.total();
            }
            const double c = median(chain) * 1000;
            const double s = median(script) * 1000;
            std::printf("es-%-3s %-10s %7lld %10.1f %10.1f %6.2fx %11.1f %6s\n", to, t.name, qint64(input.size()), c, s,
                c / s, memory / 1048576.0, same ? "yes" : "NO");
        }
    }
    std::printf("(median of %d runs each; ratio = chain / script; chain MB = sum of the peaks of its processes; "
                "same = output equal to the script's)\n",
        kRuns);
    try {
        warmTable(translator);
        keystrokeTable();
    } catch (const Exception& e) {
        std::printf("warm: %s\n", qPrintable(e.message()));
        return 1;
    }
    routeMatrix();
    return 0;
}
