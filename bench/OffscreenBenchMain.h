#pragma once
// The entry point of the benchmarks that draw: offscreen Qt (with widgets, for
// the benchmarks that draw into windows), and large blocks kept for reuse as
// the program's entry point does, so that new images reuse freed pixel memory.

#include "base/MacMemory.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <functional>

// `setUp` runs once the application object stands (resources, view classes).
inline int RunOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& setUp = {})
{
    KeepLargeBlocksForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
