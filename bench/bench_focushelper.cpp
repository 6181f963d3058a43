// What a focus change costs on the main window's largest framed control,
// next to building its frame alone and to moving the window with the frame.

#include "FocusWindow.h"
#include "PFocusHelper.h"
#include "vexa_main.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

TfSYS_HID* g_form = nullptr;
QWidget* g_control = nullptr;
QWidget* g_away = nullptr;

// The framed control with the largest area, over all pages.
QWidget* largestFramedControl(TfSYS_HID& form)
{
    QWidget* best = nullptr;
    int bestArea = 0;
    const auto widgets = form.findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->isWindow() || w->focusPolicy() == Qt::NoFocus)
            continue;
        if (!form.PFocusHelper1->CanShowFocus(ToolkitControl(w), ToolkitControl(w->parentWidget())))
            continue;
        const int area = w->width() * w->height();
        if (area > bestArea) {
            best = w;
            bestArea = area;
        }
    }
    return best;
}

void BM_FocusChange(benchmark::State& state)
{
    const int before = g_form->PFocusHelper1->frameBuilds();
    for (auto _ : state) {
        g_away->setFocus();
        g_control->setFocus();
    }
    state.counters["builds/iteration"]
        = double(g_form->PFocusHelper1->frameBuilds() - before) / double(state.iterations());
}

void BM_FrameBuildOnly(benchmark::State& state)
{
    const QRect r = TPFocusHelper::FocusRect(g_control);
    for (auto _ : state)
        g_form->PFocusHelper1->ShowHelperOnControl(r);
}

void BM_WindowMove(benchmark::State& state)
{
    g_control->setFocus();
    const QPoint home = g_form->pos();
    const int before = g_form->PFocusHelper1->frameBuilds();
    int step = 0;
    for (auto _ : state)
        g_form->move(home + QPoint(++step % 2, 0));
    g_form->move(home);
    state.counters["builds/iteration"]
        = double(g_form->PFocusHelper1->frameBuilds() - before) / double(state.iterations());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    TfSYS_HID form;
    g_form = &form;
    g_control = largestFramedControl(form);
    if (!g_control) {
        std::fprintf(stderr, "no framed control on the main window\n");
        return 1;
    }
    for (QWidget* page = g_control->parentWidget(); page; page = page->parentWidget()) {
        if (form.pcTools->indexOf(page) >= 0)
            form.pcTools->setCurrentWidget(page);
    }
    form.show();
    form.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != &form && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (QApplication::activeWindow() != &form) {
        std::fprintf(stderr, "the main window did not become active\n");
        return 1;
    }
    g_away = form.pcTools->tabBar();
    g_away->setFocusPolicy(Qt::StrongFocus);
    const QRect r = TPFocusHelper::FocusRect(g_control);
    std::printf("largest framed control: %s (%s), %dx%d\n", qPrintable(g_control->objectName()),
        g_control->metaObject()->className(), r.width(), r.height());

    benchmark::RegisterBenchmark("focus change (away and back)", BM_FocusChange);
    benchmark::RegisterBenchmark("frame build alone", BM_FrameBuildOnly);
    benchmark::RegisterBenchmark("window move with frame", BM_WindowMove);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double change = reporter.times["focus change (away and back)"];
    const double build = reporter.times["frame build alone"];
    const double move = reporter.times["window move with frame"];
    if (build > 0) {
        std::printf("focus change / frame build: %.2f\n", change / build);
        std::printf("window move / frame build: %.3f\n", move / build);
    }
    benchmark::Shutdown();
    return 0;
}
