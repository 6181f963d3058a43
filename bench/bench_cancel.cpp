// From "Cancelar" to a window that takes input again, while this machine's
// translator runs a chain of ten processes that would not end by itself:
// the time until the press's handler is back (the window's input flows
// again), and until the last process of the chain is gone.
#include "ChildProcesses.h"
#include "JobProgress.h"
#include "MessageRecorder.h"
#include "SettingsPage.h"
#include "TranslationPage.h"
#include "vexa_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const MessageRecorder messages;

    // A stage that never ends, and nine that wait for what it would write.
    QTemporaryDir modes;
    QFile mode(modes.filePath(QStringLiteral("spa-eng.mode")));
    if (!mode.open(QIODevice::WriteOnly))
        return 1;
    QByteArray line = "sleep '600'";
    for (int i = 0; i < 9; ++i)
        line += " | cat";
    mode.write(line + '\n');
    mode.close();

    TfSYS_HID window;
    window.tsConfigurar->cbMotor->setCurrentIndex(int(EngineSetting::LocalOnly));
    window.tsGTranslator->setApertiumModesDirectory(modes.path());
    window.pcTools->setCurrentWidget(window.tsGTranslator);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.tsGTranslator->mmoOrigen->setPlainText(QStringLiteral("Hola"));

    const int runs = 20;
    std::vector<double> inputMs, goneMs;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer sinceCancel;
        QTimer poll;
        poll.setInterval(5ms);
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            QDialog* dialog = window.jobProgress()->dialog();
            if (!dialog || !dialog->isVisible() || childProcesses().size() < 10)
                return;
            poll.stop();
            auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("btCancelar"));
            sinceCancel.start();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        poll.start();
        QTest::mouseClick(window.tsGTranslator->btnTranslateO, Qt::LeftButton);
        inputMs.push_back(sinceCancel.nsecsElapsed() / 1e6);
        while (!childProcesses().isEmpty())
            QTest::qWait(1);
        goneMs.push_back(sinceCancel.nsecsElapsed() / 1e6);
        if (window.tsGTranslator->lStatus->text() != QString::fromUtf8("Traducción cancelada.")
            || !messages.isEmpty()) {
            std::fprintf(stderr, "the press was not cancelled: %s %s\n",
                qPrintable(window.tsGTranslator->lStatus->text()),
                qPrintable(messages.texts().join(QLatin1Char('\n'))));
            return 1;
        }
    }
    std::printf("Cancelar with 10 processes running (%d runs)\n", runs);
    std::printf("  window takes input again: median %.2f ms, slowest %.2f ms\n", median(inputMs),
        *std::max_element(inputMs.cbegin(), inputMs.cend()));
    std::printf("  last process gone:        median %.2f ms, slowest %.2f ms\n", median(goneMs),
        *std::max_element(goneMs.cbegin(), goneMs.cend()));
    return 0;
}
