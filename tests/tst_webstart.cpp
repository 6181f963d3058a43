#include "DictionaryPage.h"
#include "LoopbackHttpServer.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "WaitFor.h"
#include "WebBrowser.h"
#include "vexa_main.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

// How the browser engine comes into a running program: not at start, only
// when a web page is first shown, and without taking the keyboard away. Runs
// on a bare X server, without a window manager.
class tst_WebStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nothingOfTheEngineAtStart();
    void keyboardStaysWithTheWindow();
    void dictionaryShowsItsAnswer();

private:
    static QStringList mappedLibraries();
    static QString xdotool(const QStringList& arguments);

    LoopbackHttpServer m_server;
    MessageRecorder m_messages;
};

void tst_WebStart::initTestCase()
{
    m_server.setPage(
        "/buscar", "<!DOCTYPE html><meta charset=utf-8><title>Diccionario</title><p>Edificio para habitar.</p>");
}

QStringList tst_WebStart::mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QByteArray path = line.mid(line.indexOf('/'));
        if (line.contains('/') && !libraries.contains(QString::fromLocal8Bit(path)))
            libraries << QString::fromLocal8Bit(path);
    }
    return libraries;
}

QString tst_WebStart::xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(30000))
        return QStringLiteral("<xdotool did not finish>");
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void tst_WebStart::nothingOfTheEngineAtStart()
{
    TfSYS_HID w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList libraries
        = mappedLibraries().filter(QRegularExpression(QStringLiteral("WebEngine|Quick|/dri/|LLVM|tavolin-vexa-web")));
    QVERIFY2(libraries.isEmpty(), qPrintable(libraries.join(u' ')));
}

void tst_WebStart::keyboardStaysWithTheWindow()
{
    TfSYS_HID w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const WId before = w.winId();

    // The dictionary's page makes the first web view of the program.
    w.pcTools->setCurrentWidget(w.tsRAE);
    w.tsRAE->eRae->setFocus();
    QVERIFY(w.tsRAE->wbRae);
    w.tsConfigurar->eURLRAE->setText(m_server.url(QStringLiteral("/buscar?LEMA=")).toString());
    w.tsRAE->eRae->setText(QStringLiteral("casa"));
    w.tsRAE->btRae->click();
    QVERIFY(waitFor([&] { return w.tsRAE->wbRae->hasDocument(); }));
    if (w.winId() != before)
        qInfo("the window got a new native window with its first web view");

    // The keyboard still reaches the window: the X server's focus is on it
    // and typed keys arrive in the box that had the focus.
    QTRY_VERIFY(w.isActiveWindow());
    QTRY_COMPARE(xdotool({ QStringLiteral("getwindowfocus") }).toULongLong(), quint64(w.winId()));
    w.tsRAE->eRae->clear();
    w.tsRAE->eRae->setFocus();
    xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("mesa") });
    QTRY_COMPARE(w.tsRAE->eRae->text(), QStringLiteral("mesa"));
    xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+q") });
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(m_messages.isEmpty());
}

void tst_WebStart::dictionaryShowsItsAnswer()
{
    // Also where no OpenGL can be had (QT_XCB_GL_INTEGRATION=none).
    TfSYS_HID w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pcTools->setCurrentWidget(w.tsRAE);
    QVERIFY(w.tsRAE->wbRae);
    w.tsConfigurar->eURLRAE->setText(m_server.url(QStringLiteral("/buscar?LEMA=")).toString());
    w.tsRAE->eRae->setText(QStringLiteral("casa"));
    w.tsRAE->btRae->click();
    QVERIFY(waitFor([&] { return w.tsRAE->wbRae->hasDocument(); }));
    QCOMPARE(w.tsRAE->wbRae->loadFailure(), QString());
    QVERIFY(w.tsRAE->wbRae->widget()->isVisible());
    // Drawn: the answer's dark letters show on the page.
    auto hasText = [&] {
        const QImage image = w.tsRAE->wbRae->widget()->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 64)
                    return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(hasText(), 20000);
    QVERIFY(m_messages.isEmpty());
}

QTEST_MAIN(tst_WebStart)
#include "tst_webstart.moc"
