// What the dictionary page's look-up on this machine costs: the first
// look-up of a program run, from the request to the answer, which opens every
// resource it needs in the worker (the Spanish thesaurus and Hunspell
// dictionary, the FreeDict dictionaries), and the time until the index of the
// translations of the dictionaries into Spanish, read backwards, is made in
// the background, measured in fresh processes; the same first look-up when
// the page has started the opening a second before; the median look-up after
// that; the memory everything open adds; what each resource takes to open.
// Then which of the fourteen languages have synonyms and translations here.
// Run: bench_dictionary

#include "DictdDatabase.h"
#include "Languages.h"
#include "LocalDictionary.h"
#include "Thesaurus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

const QStringList kWords = { "corrieron", "casa", "sin embargo", "llevábamos", "perro", "hablar", "rápidamente",
    "libro", "kasa", "árboles", "escribir", "mesa", "feliz", "ciudad", "agua", "trabajaron" };

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Processor time of the whole process, every thread, in ms: on a busy
// machine it says more than the time on the clock.
double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0)) : QString();
}

// Resident memory in KiB.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The answer to a look-up, waited for in an event loop as the window would.
DictionaryAnswer answerOf(LocalDictionary& dictionary, const QString& word)
{
    DictionaryAnswer answer;
    QEventLoop loop;
    dictionary.lookUp(word, &loop, [&](const DictionaryAnswer& a) {
        answer = a;
        loop.quit();
    });
    loop.exec();
    return answer;
}

// One child run: prints "<first look-up ms> <all indexed ms> <rss KiB added>
// <languages pending> <processor ms of the first look-up>", after waiting
// `headStartMs` between prepare() and the look-up (0: none).
int child(int headStartMs)
{
    const qint64 before = residentKiB();
    LocalDictionary dictionary;
    bool indexed = false;
    QObject::connect(&dictionary, &LocalDictionary::translationsIndexed, &dictionary, [&] { indexed = true; });
    QElapsedTimer t;
    if (headStartMs > 0) {
        dictionary.prepare();
        QThread::msleep(headStartMs);
    }
    const double cpuBefore = cpuMs();
    t.start();
    const DictionaryAnswer a = answerOf(dictionary, QStringLiteral("corrieron"));
    const double first = ms(t);
    const double cpu = cpuMs() - cpuBefore;
    while (!indexed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double complete = ms(t);
    std::printf(
        "%.2f %.2f %lld %lld %.2f\n", first, complete, residentKiB() - before, qlonglong(a.pending.size()), cpu);
    return 0;
}

struct ChildFigures {
    std::vector<double> first;
    std::vector<double> complete;
    std::vector<double> addedMiB;
    std::vector<double> pending;
    std::vector<double> cpu;
};

ChildFigures runChildren(int runs, int headStartMs)
{
    ChildFigures f;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), QString::number(headStartMs) });
        p.waitForFinished(-1);
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        f.first.push_back(parts.value(0).toDouble());
        f.complete.push_back(parts.value(1).toDouble());
        f.addedMiB.push_back(parts.value(2).toDouble() / 1024.0);
        f.pending.push_back(parts.value(3).toDouble());
        f.cpu.push_back(parts.value(4).toDouble());
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return child(QByteArray(argv[2]).toInt());

    std::printf("Dictionary look-up on this machine (%d threads, load average %s)\n\n", QThread::idealThreadCount(),
        qPrintable(loadAverage()));
    const ChildFigures cold = runChildren(9, 0);
    std::printf("first look-up of a run, opening what it needs: median %7.1f ms  (min %.1f, max %.1f; 9 runs)\n",
        median(cold.first), *std::min_element(cold.first.begin(), cold.first.end()),
        *std::max_element(cold.first.begin(), cold.first.end()));
    std::printf("  processor time of it, all threads:        median %7.1f ms\n", median(cold.cpu));
    std::printf("  languages still waiting for their index:  median %5.0f of 7\n", median(cold.pending));
    std::printf("every index of translations made:          median %7.1f ms after the look-up started\n",
        median(cold.complete));
    std::printf("memory everything open adds:               median %7.1f MiB resident\n", median(cold.addedMiB));
    const ChildFigures warmed = runChildren(9, 1000);
    std::printf("first look-up 1 s after the page showed:   median %7.1f ms, %.0f languages waiting\n",
        median(warmed.first), median(warmed.pending));

    LocalDictionary dictionary;
    bool indexed = false;
    QObject::connect(&dictionary, &LocalDictionary::translationsIndexed, &dictionary, [&] { indexed = true; });
    answerOf(dictionary, QStringLiteral("casa"));
    while (!indexed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::vector<double> later;
    for (int round = 0; round < 20; ++round) {
        for (const QString& w : kWords) {
            QElapsedTimer t;
            t.start();
            answerOf(dictionary, w);
            later.push_back(ms(t));
        }
    }
    std::printf("later look-ups, request to answer (%zu of %lld words): median %7.3f ms  (max %.2f)\n", later.size(),
        qlonglong(kWords.size()), median(later), *std::max_element(later.begin(), later.end()));

    std::printf("\nOpening each resource alone (ms; memory of a dictionary's indexes):\n");
    const QDir dictd(QStringLiteral("/usr/share/dictd"));
    for (const QString& name : dictd.entryList({ QStringLiteral("freedict-*.index") }, QDir::Files, QDir::Name)) {
        const QString base = dictd.filePath(name.chopped(6));
        QElapsedTimer t;
        t.start();
        DictdDatabase db(base + QStringLiteral(".index"), base + QStringLiteral(".dict.dz"));
        const double open = ms(t);
        t.restart();
        db.indexTranslations();
        const double backwards = ms(t);
        std::printf("  %-22s open %6.1f  index of translations %6.1f  (%6lld headwords, %5.1f MiB)\n",
            qPrintable(name.chopped(6)), open, backwards, qlonglong(db.headwordCount()), db.memoryBytes() / 1048576.0);
    }
    const QDir mythes(QStringLiteral("/usr/share/mythes"));
    for (const Language& l : vexa::languages()) {
        if (l.thesaurus.isEmpty() || !QFileInfo::exists(mythes.filePath(l.thesaurus + QStringLiteral(".idx"))))
            continue;
        QElapsedTimer t;
        t.start();
        Thesaurus th(mythes.filePath(l.thesaurus + QStringLiteral(".idx")),
            mythes.filePath(l.thesaurus + QStringLiteral(".dat")));
        const double open = ms(t);
        std::vector<double> lookups;
        for (const QString& w : { QStringLiteral("casa"), QStringLiteral("house"), QStringLiteral("hus") }) {
            t.restart();
            th.lookUp(w);
            lookups.push_back(ms(t) * 1000);
        }
        std::printf("  thesaurus %-12s open %6.1f  look-up %6.1f µs  (%s)\n", qPrintable(l.thesaurus), open,
            median(lookups), qPrintable(th.encoding()));
    }

    std::printf("\nWhat each language has on this machine:\n");
    for (const Language& l : vexa::languages()) {
        const bool synonyms
            = !l.thesaurus.isEmpty() && QFileInfo::exists(mythes.filePath(l.thesaurus + QStringLiteral(".idx")));
        QStringList dictionaries;
        if (!l.freedict.isEmpty() && l.code != QLatin1String("es")) {
            for (const QString& pair :
                { QStringLiteral("spa-%1").arg(l.freedict), QStringLiteral("%1-spa").arg(l.freedict) }) {
                if (QFileInfo::exists(dictd.filePath(QStringLiteral("freedict-%1.index").arg(pair))))
                    dictionaries << pair;
            }
        }
        std::printf("  %s %s synonyms: %-3s  translations with Spanish: %s\n", qPrintable(l.code),
            qPrintable(l.name.leftJustified(10)), synonyms ? "yes" : "no",
            l.code == QLatin1String("es") ? "-"
                                          : (dictionaries.isEmpty() ? "no" : qPrintable(dictionaries.join(u' '))));
    }
    return 0;
}
