// This machine's translator: the time of our chain of Apertium's programs
// beside the `apertium -u` script on the same text in the same run (median
// of several runs, taken in turns), and the chain's memory: the sum of each
// process's peak resident size, sampled while it runs. Then the routes
// between the fourteen languages of the lists.
#include "ApertiumTranslator.h"
#include "ChildProcesses.h"
#include "Exception.h"
#include "JobWait.h"
#include "Languages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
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

// One translation as a press of the translation button runs it.
QString translate(ApertiumTranslator& translator, const QString& to, const QString& text)
{
    const std::unique_ptr<TranslationJob> job = translator.translate(QStringLiteral("es"), to, text, RequestLimits());
    vexa::runJob(*job);
    return job->result();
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
    QCoreApplication app(argc, argv);
    ApertiumTranslator translator;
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
    routeMatrix();
    return 0;
}
