#include "RequestRate.h"

#include <QTest>

using namespace std::chrono_literals;

// The rate a public service allows, on a clock the test moves: 20 requests
// and 75,000 bytes in any minute.
class tst_RequestRate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void countOfRequests();
    void volume();
    void oneLargerThanTheVolume();
    void windowSlides();

private:
    std::chrono::milliseconds m_now { 1000000 };
    std::unique_ptr<RequestRate> m_rate;
};

void tst_RequestRate::init()
{
    m_now = 1000000ms;
    m_rate = std::make_unique<RequestRate>(20, 75000, 60s, [this] { return m_now; });
}

void tst_RequestRate::countOfRequests()
{
    // Twenty small requests a second apart go at once; the next waits until
    // the first is a minute old.
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(m_rate->waitFor(100), 0ms);
        m_rate->record(100);
        m_now += 1s;
    }
    QCOMPARE(m_rate->waitFor(100), 40s);
    m_now += 39999ms;
    QCOMPARE(m_rate->waitFor(100), 1ms);
    m_now += 1ms;
    QCOMPARE(m_rate->waitFor(100), 0ms);
    m_rate->record(100);
    // The second went at +1 s: one more second.
    QCOMPARE(m_rate->waitFor(100), 1s);
}

void tst_RequestRate::volume()
{
    // 20,000 bytes at 0, 10 and 20 s: 60,000 in the window, so 15,000 more
    // go and 15,001 wait for the first to leave it.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(m_rate->waitFor(20000), 0ms);
        m_rate->record(20000);
        m_now += 10s;
    }
    QCOMPARE(m_rate->waitFor(15000), 0ms);
    QCOMPARE(m_rate->waitFor(15001), 30s);
    // 55,000 more need two of them gone.
    QCOMPARE(m_rate->waitFor(55000), 40s);
}

void tst_RequestRate::oneLargerThanTheVolume()
{
    m_rate->record(10);
    m_now += 5s;
    m_rate->record(10);
    QCOMPARE(m_rate->waitFor(80000), 60s);
    m_now += 60s;
    QCOMPARE(m_rate->waitFor(80000), 0ms);
}

void tst_RequestRate::windowSlides()
{
    // A window of a tenth of a second, as tests of whole checks use: what
    // has left it counts no more.
    RequestRate rate(2, 1000, 100ms, [this] { return m_now; });
    rate.record(600);
    m_now += 50ms;
    QCOMPARE(rate.waitFor(600), 50ms);
    m_now += 50ms;
    QCOMPARE(rate.waitFor(600), 0ms);
    rate.record(600);
    rate.record(1);
    QCOMPARE(rate.waitFor(1), 100ms);
}

QTEST_GUILESS_MAIN(tst_RequestRate)
#include "tst_requestrate.moc"
