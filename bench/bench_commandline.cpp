// The command line's whole process beside Apertium's own script on the same
// paragraph, es -> en on this machine: wall time from start to exit, and the
// processor time of the process and its children. Each figure is the median
// and the slowest of fresh processes started in turns.
// bench_commandline [runs]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/time.h>
#include <vector>

namespace {

const QByteArray kParagraph
    = "El perro de mi vecino ladra toda la noche y nadie en el barrio consigue dormir. Mañana hablaré con él, "
      "aunque no sé si me hará caso, porque la última vez me dijo que su perro no ladra nunca y que los ruidos "
      "vienen de la calle.\n";

double processorMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Figures {
    std::vector<double> wall;
    std::vector<double> processor;
    QByteArray answer;
};

void runOnce(const QString& program, const QStringList& arguments, Figures& figures)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    const double before = processorMilliseconds();
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.write(kParagraph);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    figures.wall.push_back(timer.nsecsElapsed() / 1e6);
    figures.processor.push_back(processorMilliseconds() - before);
    figures.answer = process.readAllStandardOutput();
}

void print(const char* name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-22s median %7.1f ms   slowest %7.1f ms\n", name, values[values.size() / 2], values.back());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tavolin-vexa");
    Figures ours;
    Figures apertium;
    // In turns, so that a busy moment of the machine weighs on both.
    for (int i = 0; i < runs; ++i) {
        runOnce(program,
            { QStringLiteral("translate"), QStringLiteral("-f"), QStringLiteral("es"), QStringLiteral("-t"),
                QStringLiteral("en"), QStringLiteral("--engine"), QStringLiteral("local") },
            ours);
        runOnce(QStringLiteral("apertium"),
            { QStringLiteral("-u"), QStringLiteral("-f"), QStringLiteral("txt"), QStringLiteral("spa-eng") }, apertium);
    }
    std::printf("One paragraph (%lld bytes) es -> en on this machine, %d fresh processes each:\n",
        static_cast<long long>(kParagraph.size()), runs);
    print("tavolin-vexa wall", ours.wall);
    print("apertium -u wall", apertium.wall);
    print("tavolin-vexa processor", ours.processor);
    print("apertium -u processor", apertium.processor);
    std::printf("  same answer: %s\n", ours.answer == apertium.answer ? "yes" : "no");
    return 0;
}
