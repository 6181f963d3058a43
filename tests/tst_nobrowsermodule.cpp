#include "CheckerPage.h"
#include "DictionaryPage.h"
#include "MessageRecorder.h"
#include "TranslationPage.h"
#include "WebModuleLoader.h"
#include "vexa_main.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

// The program where its browser module cannot be found (this test is built
// away from it): the web pages and their buttons say so, and everything else
// works.
class tst_NoBrowserModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesSayWhy();

private:
    MessageRecorder m_messages;
};

void tst_NoBrowserModule::initTestCase()
{
    for (const QString& folder : vexa::webModuleFolders()) {
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("tavolin-vexa-web.so"))))
            QSKIP(qPrintable(QStringLiteral("a browser module is installed in ") + folder));
    }
}

void tst_NoBrowserModule::pagesSayWhy()
{
    const QString why = QStringLiteral("No se encuentra el componente del navegador web (tavolin-vexa-web.so).");
    TfSYS_HID w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    w.pcTools->setCurrentWidget(w.tsRAE);
    QVERIFY(!w.tsRAE->wbRae);
    auto* notice = w.tsRAE->wbRaeHost->findChild<QLabel*>();
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), why);
    w.tsRAE->eRae->setText(QStringLiteral("casa"));
    w.tsRAE->btRae->click();
    QCOMPARE(m_messages.texts(), QStringList { why });
    // What this machine knows of the word is there all the same.
    QVERIFY(w.tsRAE->tbDiccionario->isVisible());
    QTRY_VERIFY(w.tsRAE->tbDiccionario->toPlainText().contains(QStringLiteral("Sinónimos")));
    m_messages.clear();

    // The checker's page says it under its text box, which still takes text.
    w.pcTools->setCurrentWidget(w.tsStilus);
    QVERIFY(!w.tsStilus->wbStilus);
    auto* stilusNotice = w.tsStilus->findChild<QLabel*>(QStringLiteral("lStilusSinNavegador"));
    QVERIFY(stilusNotice);
    QVERIFY(stilusNotice->isVisible());
    QCOMPARE(stilusNotice->text(), why);
    QVERIFY(stilusNotice->geometry().top() > w.tsStilus->mStilus->geometry().bottom());
    // Whole also in the smallest window.
    w.resize(200, 150);
    QCoreApplication::processEvents();
    QVERIFY(stilusNotice->heightForWidth(stilusNotice->width()) <= stilusNotice->height());
    QVERIFY(stilusNotice->geometry().bottom() < w.tsStilus->height());
    w.tsStilus->mStilus->setPlainText(QStringLiteral("Hola"));
    w.tsStilus->btStilus->click();
    QCOMPARE(m_messages.texts(), QStringList { why });

    // The rest of the window goes on as ever.
    m_messages.clear();
    w.pcTools->setCurrentWidget(w.tsGTranslator);
    w.tsGTranslator->mmoOrigen->clear();
    w.tsGTranslator->btnTranslateO->click();
    QCOMPARE(m_messages.texts(), QStringList { QStringLiteral("Nada que traducir!!") });
}

QTEST_MAIN(tst_NoBrowserModule)
#include "tst_nobrowsermodule.moc"
