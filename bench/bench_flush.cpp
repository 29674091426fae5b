// Flushing a shown 1920 x 1080 window's backing port to its surface (the
// surface image and the repaint of the surface on Qt's offscreen platform)
// after a 16 x 16 change, against the same flush after a change of the whole
// window. The changes are only marked, so the figures are the flush alone.
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// One shown window for every benchmark of the run (made and freed in main,
// while the Qt application exists).
TWindow* gWindow = nullptr;

TWindow& ShownWindow()
{
    if (!gWindow) {
        gWindow = new TWindow(WindowKind::plain);
        gWindow->SetFrame(CLongRect_AC(0, 0, kWidth, kHeight), false);
        gWindow->Show(true, true);
        // The surface paints only once the window system shows it.
        QWindow* shown = gWindow->GetSurface()->windowHandle();
        for (int i = 0; i < 1000 && !(shown && shown->isExposed()); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            shown = gWindow->GetSurface()->windowHandle();
        }
        gWindow->Flush();
    }
    return *gWindow;
}

void FlushAfter(benchmark::State& state, const Rect* change)
{
    TWindow& window = ShownWindow();
    QWindow* surface = window.GetSurface()->windowHandle();
    if (!surface || !surface->isExposed()) {
        state.SkipWithError("the window is not shown on the screen");
        return;
    }
    GrafPtr port = window.GetMacWindow();
    for (auto _ : state) {
        QDMarkPortChanged(port, change);
        window.Flush();
    }
    const CLongRect_AC flushed = window.GetLastFlushArea();
    state.counters["flushed px"] = double(flushed.Width()) * double(flushed.Height());
}

void BM_Flush1920x1080_Ours(benchmark::State& state)
{
    const Rect spot { 500, 900, 516, 916 };
    FlushAfter(state, &spot);
}

void BM_Flush1920x1080_WholeWindow(benchmark::State& state)
{
    FlushAfter(state, nullptr);
}

} // namespace

BENCHMARK(BM_Flush1920x1080_Ours)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flush1920x1080_WholeWindow)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gWindow;
    return 0;
}
