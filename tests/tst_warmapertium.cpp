#include "ApertiumMode.h"
#include "ApertiumTranslator.h"
#include "ChildProcesses.h"
#include "Exception.h"
#include "JobWait.h"
#include "Languages.h"
#include "ProcessChainJob.h"
#include "WarmPipelines.h"
#include "WarmPlan.h"
#include "WarmTranslationJob.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <numeric>
#include <random>

namespace {

// Of the paragraphs of a language, one a line, the few that show what a
// stage carries from one request to the next: with the tagger kept warm,
// spa-ita tags the cooking (1) and the doctor (7) otherwise after another
// paragraph, and ita-spa the film (5) after the signs (6). The whole corpus
// with VEXA_FULL_CORPUS=1; each paragraph costs every route a cold chain.
constexpr int kTelling[] = { 1, 5, 6, 7 };

bool fullCorpus() { return qEnvironmentVariableIntValue("VEXA_FULL_CORPUS") == 1; }

QStringList corpus(const QString& code)
{
    QFile file(QStringLiteral(VEXA_SOURCE_DIR "/tests/data/corpus/%1.txt").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() != 8)
        return {};
    QStringList paragraphs;
    if (fullCorpus()) {
        paragraphs = lines;
    } else {
        for (const int i : kTelling)
            paragraphs.append(lines.at(i));
    }
    // Line breaks and blank lines as a person types them, blank runs too long
    // to travel in the stream, and nothing at all.
    paragraphs.append(lines.at(0) + QStringLiteral("\r\n\r\n") + lines.at(1) + QStringLiteral("\n"));
    paragraphs.append(lines.at(2) + QString(9000, u' ') + lines.at(3) + QStringLiteral("\n\n") + QString(8193, u'\n'));
    paragraphs.append(QString());
    return paragraphs;
}

struct RouteChains {
    QString key;
    QList<ChainPart> plan;
    QList<ProcessStage> cold;
};

RouteChains chainsOf(ApertiumTranslator& translator, const QString& from, const QString& to)
{
    RouteChains chains;
    const Route route = translator.route(from, to);
    QList<QList<ProcessStage>> modes;
    for (const RouteStep& step : route) {
        chains.key += step.name + QLatin1Char(' ');
        modes.append(vexa::readModeFile(translator.modesDirectory(), step.name));
    }
    chains.plan = vexa::warmPlan(modes);
    chains.cold = translator.pipeline(route);
    return chains;
}

QString coldAnswer(const RouteChains& chains, const QString& text)
{
    ProcessChainJob chain(chains.cold, text.toUtf8(), QStringLiteral("Apertium"));
    vexa::runJob(chain);
    return QString::fromUtf8(chain.takeOutput());
}

QString warmAnswer(WarmPipelines& pool, const RouteChains& chains, const QString& text, bool* warm)
{
    WarmTranslationJob job(pool, chains.key, chains.plan, chains.cold, text);
    vexa::runJob(job);
    *warm = job.wentWarm();
    return job.result();
}

} // namespace

class tst_WarmApertium final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void warmEqualsCold_data();
    void warmEqualsCold();
    void earlierRequestsLeaveNoTrace_data();
    void earlierRequestsLeaveNoTrace();
    void longText();
};

void tst_WarmApertium::initTestCase()
{
    if (!ApertiumTranslator().installed())
        QFAIL("Apertium is not installed (scripts/vexa.sh test installs it)");
}

void tst_WarmApertium::warmEqualsCold_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("steps");

    ApertiumTranslator translator;
    if (fullCorpus()) {
        // Every direction installed between two of our languages.
        for (const Language& from : vexa::languages()) {
            for (const Language& to : vexa::languages()) {
                if (translator.route(from.code, to.code).size() == 1)
                    QTest::addRow("%s-%s", qPrintable(from.code), qPrintable(to.code)) << from.code << to.code << 1;
            }
        }
    } else {
        // Every direction between Spanish and another language.
        for (const char* other : { "en", "ca", "gl", "pt", "it", "fr" }) {
            for (const auto& [from, to] : { std::pair { "es", other }, std::pair { other, "es" } })
                QTest::addRow("%s-%s", from, to) << QString::fromLatin1(from) << QString::fromLatin1(to) << 1;
        }
    }
    // And two through Spanish.
    QTest::newRow("pt-it through Spanish") << "pt"
                                           << "it" << 2;
    QTest::newRow("fr-gl through Spanish") << "fr"
                                           << "gl" << 2;
}

void tst_WarmApertium::warmEqualsCold()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, steps);

    ApertiumTranslator translator;
    const RouteChains chains = chainsOf(translator, from, to);
    QCOMPARE(translator.route(from, to).size(), steps);
    const QStringList paragraphs = corpus(from);
    QVERIFY(!paragraphs.isEmpty());
    QStringList cold;
    for (const QString& paragraph : paragraphs)
        cold.append(coldAnswer(chains, paragraph));

    // Whatever went before, in one order, the other and a shuffled one, each
    // answer is the cold one.
    QList<int> order(paragraphs.size());
    std::iota(order.begin(), order.end(), 0);
    QList<int> reversed = order;
    std::reverse(reversed.begin(), reversed.end());
    QList<int> shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(32));
    WarmPipelines pool;
    for (const QList<int>& turn : { order, reversed, shuffled }) {
        for (const int i : turn) {
            bool warm = false;
            const QString answer = warmAnswer(pool, chains, paragraphs.at(i), &warm);
            QVERIFY(warm);
            QVERIFY2(answer == cold.at(i),
                qPrintable(QStringLiteral("paragraph %1\nwarm: %2\ncold: %3").arg(i).arg(answer, cold.at(i))));
        }
    }
    QCOMPARE(pool.routes().size(), 1);
}

void tst_WarmApertium::earlierRequestsLeaveNoTrace_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QString>("text");

    // Kept warm, cg-proc lets rules fire on what the earlier request held
    // ("del vecino" instead of "del cerca"); the tagger learns the words
    // its model lacks ("che", "prima"; "vale", "para", "tarde").
    const QString dog = QStringLiteral("Il cane del vicino abbaia tutta la notte e nessuno riesce a dormire");
    QTest::newRow("it-es after il sole")
        << "it"
        << "es" << QStringList { "Il sole splende sul mare e i bambini giocano sulla spiaggia." } << dog;
    QTest::newRow("it-es after l'orario")
        << "it"
        << "es" << QStringList { "L'orario dei treni è cambiato di nuovo, e nessuno lo sapeva." } << dog;
    QTest::newRow("it-es after che and prima")
        << "it"
        << "es" << QStringList { "Prima di partire, ricordati che la porta deve restare chiusa." }
        << "Il film che abbiamo veduto ieri notte era noiosa, ma la musica mi piacque molto.";
    QTest::newRow("es-it after vale") << "es"
                                      << "it" << QStringList { "Vale, nos vemos mañana por la tarde." }
                                      << "El médico le recetó unas pastillas para el dolor de cabeza.";
    QTest::newRow("es-it after tarde and para")
        << "es"
        << "it" << QStringList { "Llegó tarde para la cena, pero vale la pena esperar." }
        << "Para preparar la receta hay que cortar las verduras en trozos pequeños, calentar el aceite en una "
           "sartén y añadir primero la cebolla.";
}

void tst_WarmApertium::earlierRequestsLeaveNoTrace()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, earlier);
    QFETCH(QString, text);

    ApertiumTranslator translator;
    const RouteChains chains = chainsOf(translator, from, to);
    const QString cold = coldAnswer(chains, text);
    WarmPipelines pool;
    bool warm = false;
    for (const QString& request : std::as_const(earlier))
        warmAnswer(pool, chains, request, &warm);
    // And again after itself.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(warmAnswer(pool, chains, text, &warm), cold);
        QVERIFY(warm);
    }
}

void tst_WarmApertium::longText()
{
    // Far more than a pipe holds at every stage, written while the answer
    // is read.
    ApertiumTranslator translator;
    const RouteChains chains = chainsOf(translator, "es", "ca");
    const QStringList paragraphs = corpus("es");
    QString text;
    for (int i = 0; text.size() < 150 * 1024; ++i)
        text += paragraphs.at(i % (paragraphs.size() - 1)) + QStringLiteral("\n");
    WarmPipelines pool;
    bool warm = false;
    QCOMPARE(warmAnswer(pool, chains, QStringLiteral("Hola"), &warm), QStringLiteral("Hola"));
    const QString answer = warmAnswer(pool, chains, text, &warm);
    QVERIFY(warm);
    QVERIFY(answer == coldAnswer(chains, text));
}

QTEST_GUILESS_MAIN(tst_WarmApertium)
#include "tst_warmapertium.moc"
