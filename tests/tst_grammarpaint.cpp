#include "CheckerPage.h"
#include "GrammarMarks.h"
#include "LanguageToolStandIn.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "SpellCheck.h"
#include "SpellDictionaries.h"
#include "vexa_main.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

namespace {

LanguageToolStandIn::Finding finding(const QString& phrase, const QString& rule, const QString& issueType)
{
    LanguageToolStandIn::Finding f;
    f.phrase = phrase;
    f.message = rule;
    f.ruleId = rule;
    f.issueType = issueType;
    return f;
}

// Whether a pixel is of the colour's hue: the thin wave is drawn with
// antialiasing, so its pixels are the colour mixed with the white below.
bool ofColour(QColor pixel, QColor colour)
{
    const int channels[3][2]
        = { { pixel.red(), colour.red() }, { pixel.green(), colour.green() }, { pixel.blue(), colour.blue() } };
    // Strongest and weakest channel of the colour, seen in the same order
    // and far enough apart in the pixel.
    int strong = 0;
    int weak = 0;
    for (int i = 1; i < 3; ++i) {
        if (channels[i][1] > channels[strong][1])
            strong = i;
        if (channels[i][1] < channels[weak][1])
            weak = i;
    }
    return channels[strong][0] - channels[weak][0] > 70 && pixel.lightness() < 235;
}

} // namespace

// On a real X server: the marks of a grammar check are on the screen, under
// their words and in their kinds' colours, beside Hunspell's red.
class tst_GrammarPaint : public QObject {
    Q_OBJECT
private slots:
    void marksAreDrawnInTheirColours();

private:
    MessageRecorder m_messages;
};

void tst_GrammarPaint::marksAreDrawnInTheirColours()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("no X server: run the tests through scripts/vexa.sh test, which starts Xvfb");
    LanguageToolStandIn server;
    LoopbackHttpServer pages;
    pages.setPage("/blank", "<html><body><form><input name=txt></form></body></html>");
    server.setFindings({ finding(QStringLiteral("los casa"), QStringLiteral("AGREEMENT"), QStringLiteral("grammar")),
        finding(QStringLiteral("muy muy"), QStringLiteral("REPETITION"), QStringLiteral("style")),
        finding(QStringLiteral("punto ."), QStringLiteral("SPACE_DOT"), QStringLiteral("typographical")) });
    TfSYS_HID window;
    window.tsConfigurar->eURLStilus->setText(pages.url(QStringLiteral("/blank")).toString());
    window.tsConfigurar->eURLLanguageTool->setText(server.baseUrl().toString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.pcTools->setCurrentWidget(window.tsStilus);
    QPlainTextEdit* box = window.tsStilus->mStilus;
    QFont font = box->font();
    font.setPixelSize(20);
    box->setFont(font);
    const QString text = QStringLiteral("😀 Son los casa, muy muy bonitas, sin cancion, y ya está el punto .");
    box->setPlainText(text);
    window.tsStilus->btRevisarGramatica->click();
    QCOMPARE(m_messages.texts(), QStringList());
    QCOMPARE(window.tsStilus->grammarMarks()->marks().size(), 3);
    SpellCheck* spelling = window.findChild<SpellCheck*>();
    QTRY_VERIFY_WITH_TIMEOUT(spelling->dictionaries()->dictionary(QStringLiteral("es")), 60000);

    // The strip under a stretch of the text, on the screen.
    const auto under = [&](const QString& phrase) {
        const int start = int(text.indexOf(phrase));
        QTextCursor from(box->document());
        from.setPosition(start);
        QTextCursor to(box->document());
        to.setPosition(start + int(phrase.size()));
        const QRect a = box->cursorRect(from);
        const QRect b = box->cursorRect(to);
        const QRect strip(QPoint(a.left() + 2, a.top() + a.height() * 2 / 3), QPoint(b.left() - 2, a.bottom() + 3));
        const QPoint onScreen = box->viewport()->mapToGlobal(strip.topLeft());
        return box->screen()->grabWindow(0, onScreen.x(), onScreen.y(), strip.width(), strip.height()).toImage();
    };
    const auto count = [](const QImage& image, const QColor& colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                n += ofColour(image.pixelColor(x, y), colour) ? 1 : 0;
        }
        return n;
    };
    const QColor grammar = GrammarMarks::colour(GrammarKind::Grammar);
    const QColor style = GrammarMarks::colour(GrammarKind::Style);
    const QColor typography = GrammarMarks::colour(GrammarKind::Typography);
    const QColor red(Qt::red);
    // Painting comes when the screen is next drawn.
    QTRY_VERIFY(count(under(QStringLiteral("los casa")), grammar) > 5);
    QTRY_VERIFY(count(under(QStringLiteral("cancion")), red) > 5);
    QVERIFY(count(under(QStringLiteral("muy muy")), style) > 5);
    QVERIFY(count(under(QStringLiteral("punto .")), typography) > 5);
    // Each in its own colour only, and nothing under unmarked words.
    QCOMPARE(count(under(QStringLiteral("los casa")), style), 0);
    QCOMPARE(count(under(QStringLiteral("muy muy")), grammar), 0);
    for (const QColor& c : { grammar, style, typography, red })
        QCOMPARE(count(under(QStringLiteral("bonitas")), c), 0);
}

QTEST_MAIN(tst_GrammarPaint)
#include "tst_grammarpaint.moc"
