/*
 * Checks how error and plain message boxes are worded and recorded, and how vexa::guarded turns
 * exceptions into error boxes. Each box that showErrorBox, guarded or showMessage shows lands in
 * m_messages, which init clears before every test function, so each test counts only its own
 * boxes. The fullStop rows pin down when errorBoxText adds a full stop, and the same text must
 * reach the recorded box. The sentenceMiddle rows pin down which first letters are lowered.
 */
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "Exception.h"
#include "MessageRecorder.h"

#include <QTest>

class tst_Dialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fullStop_data();
    void fullStop();
    void guardShowsErrorAndGoesOn();
    void guardCatchesForeignErrors();
    void guardIsQuietAboutACancel();
    void plainMessageIsNotAnError();
    void sentenceMiddle_data();
    void sentenceMiddle();

private:
    // Collects every box shown during a test, with its kind and text, in the order shown.
    MessageRecorder m_messages;
};

void tst_Dialogs::init() { m_messages.clear(); }

// clang-format off
void tst_Dialogs::fullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // The rows amount to this: a stop is added only when the last character's code is above that
    // of '.', so '/' (0x2F) and '0' get one, while '-' (0x2D), ',' (0x2C), ')' (0x29), '!' and a
    // blank do not.
    QTest::newRow("letter") << "Invalid hex digit in URL"
                            << "Invalid hex digit in URL.";
    QTest::newRow("already a full stop") << "Hecho."
                                         << "Hecho.";
    QTest::newRow("closing bracket is below the stop") << "Error (x)"
                                                       << "Error (x)";
    QTest::newRow("exclamation mark is below") << "Error!"
                                               << "Error!";
    QTest::newRow("comma is below") << "uno,"
                                    << "uno,";
    QTest::newRow("hyphen is below") << "a-"
                                     << "a-";
    QTest::newRow("slash is above") << "a/"
                                    << "a/.";
    QTest::newRow("digit") << "HTTP/1.1 500"
                           << "HTTP/1.1 500.";
    QTest::newRow("blank is below") << "fin "
                                    << "fin ";
    QTest::newRow("accented letter") << QStringLiteral("conexión") << QStringLiteral("conexión.");
    QTest::newRow("empty") << QString() << QString();
}
// clang-format on

void tst_Dialogs::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The text is computed once on its own and then checked again on the box that showErrorBox
    // actually records.
    QCOMPARE(vexa::errorBoxText(message), shown);
    vexa::showErrorBox(message);
    QCOMPARE(m_messages.boxes().size(), 1);
    QCOMPARE(m_messages.boxes().first().kind, vexa::MessageKind::Error);
    QCOMPARE(m_messages.boxes().first().text, shown);
}

void tst_Dialogs::guardShowsErrorAndGoesOn()
{
    bool after = false;
    // guarded catches the EConvertError, shows its message as an error box with a full stop added,
    // and returns, so the next guarded call still runs.
    vexa::guarded([] { throw EConvertError(QStringLiteral("Invalid hex digit in URL")); });
    vexa::guarded([&] { after = true; });
    QVERIFY(after);
    QCOMPARE(m_messages.boxes().size(), 1);
    QCOMPARE(m_messages.boxes().first().text, QStringLiteral("Invalid hex digit in URL."));
}

void tst_Dialogs::guardCatchesForeignErrors()
{
    vexa::guarded([] { throw std::runtime_error("caído"); });
    // A non-exception throw still yields an error box, though its text is not checked.
    vexa::guarded([] { throw 42; });
    QCOMPARE(m_messages.boxes().size(), 2);
    QCOMPARE(m_messages.boxes().at(0).text, QStringLiteral("caído."));
    QCOMPARE(m_messages.boxes().at(1).kind, vexa::MessageKind::Error);
}

void tst_Dialogs::guardIsQuietAboutACancel()
{
    bool after = false;
    // A cancel is caught like any other error but produces no box at all.
    vexa::guarded([] { throw ECancelled(); });
    vexa::guarded([&] { after = true; });
    QVERIFY(after);
    QVERIFY(m_messages.isEmpty());
}

// clang-format off
void tst_Dialogs::sentenceMiddle_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("middle");
    QTest::newRow("a sentence") << QStringLiteral("No se encuentra el servidor x") << QStringLiteral("no se encuentra el servidor x");
    // Only a capitalised first word is lowered; an all-capital word, a one-letter message or a
    // leading number stays as it was.
    QTest::newRow("accented first word") << QStringLiteral("Él tardó") << QStringLiteral("él tardó");
    QTest::newRow("status line") << QStringLiteral("HTTP/1.1 404 Not Found") << QStringLiteral("HTTP/1.1 404 Not Found");
    QTest::newRow("host first") << QStringLiteral("127.0.0.1 no respondió") << QStringLiteral("127.0.0.1 no respondió");
    QTest::newRow("one letter") << QStringLiteral("X") << QStringLiteral("X");
    QTest::newRow("empty") << QString() << QString();
}
// clang-format on

void tst_Dialogs::sentenceMiddle()
{
    QFETCH(QString, message);
    QFETCH(QString, middle);
    QCOMPARE(vexa::sentenceMiddle(message), middle);
}

void tst_Dialogs::plainMessageIsNotAnError()
{
    vexa::showMessage(QStringLiteral("Nada que traducir!!"));
    QCOMPARE(m_messages.boxes().size(), 1);
    // showMessage records the Plain kind and passes the text through unchanged.
    QCOMPARE(m_messages.boxes().first().kind, vexa::MessageKind::Plain);
    QCOMPARE(m_messages.boxes().first().text, QStringLiteral("Nada que traducir!!"));
}

QTEST_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"
