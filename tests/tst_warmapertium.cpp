#include "ApertiumMode.h"
#include "ApertiumTranslator.h"
#include "ChildProcesses.h"
#include "Exception.h"
#include "JobWait.h"
#include "ProcessChainJob.h"
#include "WarmPipelines.h"
#include "WarmPlan.h"
#include "WarmTranslationJob.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <numeric>

namespace {

// Of the paragraphs of a language, one a line, the few that show what a
// stage carries from one request to the next: with the tagger kept warm,
// spa-ita tags the cooking (1) and the doctor (7) otherwise after another
// paragraph, and ita-spa the film (5) after the signs (6). The whole corpus
// with VEXA_FULL_CORPUS=1; each paragraph costs every route a cold chain.
constexpr int kTelling[] = { 1, 5, 6, 7 };

QStringList corpus(const QString& code)
{
    QFile file(QStringLiteral(VEXA_SOURCE_DIR "/tests/data/corpus/%1.txt").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() != 8)
        return {};
    QStringList paragraphs;
    if (qEnvironmentVariableIntValue("VEXA_FULL_CORPUS") == 1) {
        paragraphs = lines;
    } else {
        for (const int i : kTelling)
            paragraphs.append(lines.at(i));
    }
    // Line breaks and blank lines as a person types them, and nothing at all.
    paragraphs.append(lines.at(0) + QStringLiteral("\r\n\r\n") + lines.at(1) + QStringLiteral("\n"));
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

    // Every direction between Spanish and another language, and two through
    // Spanish.
    ApertiumTranslator translator;
    for (const char* other : { "en", "ca", "gl", "pt", "it", "fr" }) {
        for (const auto& [from, to] : { std::pair { "es", other }, std::pair { other, "es" } })
            QTest::addRow("%s-%s", from, to) << QString::fromLatin1(from) << QString::fromLatin1(to) << 1;
    }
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

    // Whatever went before, in one order and then the other, each answer
    // is the cold one.
    QList<int> order(paragraphs.size());
    std::iota(order.begin(), order.end(), 0);
    QList<int> reversed = order;
    std::reverse(reversed.begin(), reversed.end());
    WarmPipelines pool;
    for (const QList<int>& turn : { order, reversed }) {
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
