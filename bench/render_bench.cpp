// SPDX-License-Identifier: MIT
// Render benchmark: the first paint of one pattern window (layout, canvas,
// the six layers and the copy to the window) and a repaint (the copy alone),
// each beside the cheapest code that touches the same bytes, measured in the
// same run; also the six layers alone and one by one, to show where a first
// paint's time goes; and the step to each test screen, as a key makes it.
// The library's own output (--benchmark_format,
// --benchmark_out) is as it always is; a summary table of times and ratios
// follows the console table, or goes to stderr beside JSON or CSV.
//
//   render_bench                      every case, with the summary
//   render_bench --benchmark_filter=4K
//   render_bench --benchmark_format=json >figures.json
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <malloc.h>
#include <sys/mman.h>
#include <string>
#include <vector>

#include "pattern_window.h"
#include "raster/pixmap.h"
#include "screens.h"
#include "testing.h"

namespace {

struct Case {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
};

const Case kCases[] = {
    {"1080p_32bpp", 1920, 1080, 32},
    {"4K_32bpp", 3840, 2160, 32},
    {"8K_32bpp", 7680, 4320, 32},
    {"4K_8bpp", 3840, 2160, 8},
};

// Bytes of a canvas or window surface: rows padded to four bytes, as the
// platform's bitmaps are.
size_t CanvasBytes(const Case& c) {
    const size_t stride = (static_cast<size_t>(c.width) * (c.bitsPerPixel / 8) + 3) / 4 * 4;
    return stride * static_cast<size_t>(c.height);
}

// Seconds per iteration of each benchmark, by name, for the summary.
std::map<std::string, double> g_seconds;

// One shown pattern window on a headless display of the case's size and depth.
class ShownWindow {
public:
    explicit ShownWindow(const Case& c) {
        quorvel::headless::Start({{0, 0, c.width, c.height}}, c.bitsPerPixel);
        const RECT rectangle = {0, 0, c.width, c.height};
        if (window.Create(GetModuleHandleA(nullptr), rectangle) == nullptr) {
            std::fprintf(stderr, "render_bench: cannot create a %dx%d window\n", c.width, c.height);
            std::exit(2);
        }
        ShowWindow(window.hwnd, SW_SHOWMAXIMIZED);
        UpdateWindow(window.hwnd);
        if (window.memDC == nullptr) {
            std::fprintf(stderr, "render_bench: the %dx%d window has no canvas\n", c.width,
                         c.height);
            std::exit(2);
        }
    }
    ~ShownWindow() { window.Close(); }

    PatternWindow window;
};

// Bytes per second of the canvas's size, so every line reads as a bandwidth.
void Record(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// The first paint, as the window's first WM_PAINT runs it: Paint with no
// canvas computes the layout, allocates the canvas, draws all six layers and
// copies the canvas to the window. The canvas of the previous round is freed
// outside the timed part.
void FirstPaint(benchmark::State& state, Case c) {
    ShownWindow shown(c);
    PatternWindow& window = shown.window;
    for (auto _ : state) {
        state.PauseTiming();
        window.ReleaseCanvas();
        state.ResumeTiming();
        HDC dc = GetDC(window.hwnd);
        window.Paint(dc);
        ReleaseDC(window.hwnd, dc);
        benchmark::DoNotOptimize(window.memDC);
    }
    Record(state, CanvasBytes(c));
}

// Floor of the first paint: memset of the canvas's bytes, already mapped.
void FirstPaintFloor(benchmark::State& state, Case c) {
    const size_t bytes = CanvasBytes(c);
    std::vector<uint8_t> canvas(bytes, 1);
    for (auto _ : state) {
        std::memset(canvas.data(), 0x5A, bytes);
        benchmark::ClobberMemory();
    }
    Record(state, bytes);
}

// The same memset into memory fresh from the system (mapped, written, then
// unmapped every round), as a first paint's new canvas is: adds what the
// kernel charges for handing out zeroed pages.
void FreshMemset(benchmark::State& state, Case c) {
    const size_t bytes = CanvasBytes(c);
    for (auto _ : state) {
        void* canvas =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (canvas == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        std::memset(canvas, 0x5A, bytes);
        benchmark::ClobberMemory();
        munmap(canvas, bytes);
    }
    Record(state, bytes);
}

// The floor that the hardware sets for a first paint's canvas: a block of
// the canvas's size fresh from raster::AllocatePixels, as canvases get them
// (2 MiB aligned and in huge pages where the system grants them), written
// once, then released.
void FreshHugeBlock(benchmark::State& state, Case c) {
    const size_t bytes = CanvasBytes(c);
    for (auto _ : state) {
        uint8_t* canvas = quorvel::raster::AllocatePixels(bytes);
        if (!canvas) {
            state.SkipWithError("AllocatePixels failed");
            break;
        }
        std::memset(canvas, 0x5A, bytes);
        benchmark::ClobberMemory();
        quorvel::raster::ReleasePixels(canvas);
    }
    Record(state, bytes);
}

// The six layers, for the per-layer cost of a first paint.
struct Layer {
    const char* name;
    void (PatternWindow::*draw)(HDC dc);
};

const Layer kLayers[] = {
    {"Background", &PatternWindow::DrawBackground},
    {"Grid", &PatternWindow::DrawGrid},
    {"Circles", &PatternWindow::DrawCircles},
    {"StripeBlock", &PatternWindow::DrawStripeBlock},
    {"Ramps", &PatternWindow::DrawRamps},
    {"ColorBars", &PatternWindow::DrawColorBars},
};

// One layer drawn again and again into the window's canvas, which is mapped
// already, and read back (which draws it): where the drawing time of a first
// paint goes.
void DrawLayer(benchmark::State& state, Case c, Layer layer) {
    ShownWindow shown(c);
    PatternWindow& window = shown.window;
    for (auto _ : state) {
        (window.*layer.draw)(window.memDC);
        // The GDI draws a canvas's calls when its pixels are read.
        GetPixel(window.memDC, 0, 0);
        benchmark::ClobberMemory();
    }
}

// All six layers in their order into the window's canvas, which exists and
// is mapped already: the rasterizer's share of a first paint, without the
// allocation and the copy to the window.
void DrawAllLayers(benchmark::State& state, Case c) {
    ShownWindow shown(c);
    PatternWindow& window = shown.window;
    for (auto _ : state) {
        for (const Layer& layer : kLayers) {
            (window.*layer.draw)(window.memDC);
        }
        GetPixel(window.memDC, 0, 0);
        benchmark::ClobberMemory();
    }
    Record(state, CanvasBytes(c));
}

// The step to test screen `screen`, as a key makes it: the canvas goes, and
// the paint that follows builds and draws the new screen and copies it to
// the window. Each round starts from the pattern, outside the timed part.
void StepToScreen(benchmark::State& state, Case c, int screen) {
    ShownWindow shown(c);
    PatternWindow& window = shown.window;
    for (auto _ : state) {
        state.PauseTiming();
        window.ShowScreen(0);
        UpdateWindow(window.hwnd);
        state.ResumeTiming();
        window.ShowScreen(screen);
        UpdateWindow(window.hwnd);
        benchmark::DoNotOptimize(window.memDC);
    }
    Record(state, CanvasBytes(c));
}

// A repaint through the window path: the whole window invalidated, then
// WM_PAINT (BeginPaint, Paint, EndPaint), which copies the whole canvas.
void Repaint(benchmark::State& state, Case c) {
    ShownWindow shown(c);
    PatternWindow& window = shown.window;
    for (auto _ : state) {
        InvalidateRect(window.hwnd, nullptr, FALSE);
        UpdateWindow(window.hwnd);
        benchmark::ClobberMemory();
    }
    Record(state, CanvasBytes(c));
}

// Floor of the repaint: memcpy of the canvas's bytes between two mapped buffers.
void RepaintFloor(benchmark::State& state, Case c) {
    const size_t bytes = CanvasBytes(c);
    std::vector<uint8_t> source(bytes, 1);
    std::vector<uint8_t> dest(bytes, 2);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    Record(state, bytes);
}

// The registered name, without the "/real_time" that the library appends.
std::string NameOf(const benchmark::BenchmarkReporter::Run& run) {
    std::string name = run.benchmark_name();
    const std::string suffix = "/real_time";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.erase(name.size() - suffix.size());
    }
    return name;
}

// Remembers each benchmark's time per iteration and hands everything on to
// the library's own display reporter, the one --benchmark_format chose.
class SummaryReporter : public benchmark::BenchmarkReporter {
public:
    explicit SummaryReporter(benchmark::BenchmarkReporter* display) : display(display) {}

    bool ReportContext(const Context& context) override { return display->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                g_seconds[NameOf(run)] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        display->ReportRuns(runs);
    }
    void Finalize() override { display->Finalize(); }

private:
    benchmark::BenchmarkReporter* display;
};

// Prints one line per case to `out`: each measured time in milliseconds
// beside its floor, and the ratio.
void PrintSummary(FILE* out) {
    auto ms = [](const std::string& name) {
        auto found = g_seconds.find(name);
        return found == g_seconds.end() ? -1.0 : found->second * 1e3;
    };
    auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : -1.0; };
    std::fprintf(out, "\nsummary, milliseconds (ratio to the floor)\n");
    std::fprintf(out, "%-12s %9s %9s %9s %9s %7s %7s %7s  %9s %7s  %9s %9s %7s\n", "case", "first",
                 "memset", "fresh", "huge", "x mem", "x fresh", "x huge", "layers", "x mem",
                 "repaint", "memcpy", "x cpy");
    for (const Case& c : kCases) {
        const std::string name = c.name;
        const double first = ms("FirstPaint/" + name);
        const double memset = ms("FirstPaintFloor/" + name);
        const double fresh = ms("FreshMemset/" + name);
        const double huge = ms("FreshHugeBlock/" + name);
        const double layers = ms("AllLayers/" + name);
        const double repaint = ms("Repaint/" + name);
        const double memcpy = ms("RepaintFloor/" + name);
        std::fprintf(out,
                     "%-12s %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f %7.2f  %9.3f %7.2f  %9.3f %9.3f "
                     "%7.2f\n",
                     c.name, first, memset, fresh, huge, ratio(first, memset), ratio(first, fresh),
                     ratio(first, huge), layers, ratio(layers, memset), repaint, memcpy,
                     ratio(repaint, memcpy));
    }
    std::fprintf(
        out,
        "first: the first paint (layout, new canvas, six layers, copy to the window);\n"
        "memset: memset of the canvas's bytes, mapped already; fresh: the same memset into\n"
        "new pages from the system; huge: one write of a new block from the platform's\n"
        "canvas allocator (2 MiB aligned, huge pages); layers: the six layers into the\n"
        "existing canvas; repaint: WM_PAINT copying the canvas; memcpy: memcpy of the\n"
        "same bytes.\n"
        "targets: first <= 3x huge at 4K and 8K; repaint <= 1.5x memcpy\n");
}

}  // namespace

int main(int argc, char** argv) {
    // A fixed threshold keeps every canvas-sized allocation a fresh mapping,
    // as each canvas of the program is (it frees none before it paints);
    // the allocator would otherwise reuse freed canvases from its heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    for (const Case& c : kCases) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("FirstPaintFloor/" + name).c_str(), FirstPaintFloor, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("FreshMemset/" + name).c_str(), FreshMemset, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("FreshHugeBlock/" + name).c_str(), FreshHugeBlock, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("FirstPaint/" + name).c_str(), FirstPaint, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("AllLayers/" + name).c_str(), DrawAllLayers, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const Layer& layer : kLayers) {
            benchmark::RegisterBenchmark(("Layer/" + std::string(layer.name) + "/" + name).c_str(),
                                         DrawLayer, c, layer)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        for (int screen = 1; screen < kTestScreenCount; ++screen) {
            benchmark::RegisterBenchmark(
                ("Step/" + std::string(kTestScreens[screen].name) + "/" + name).c_str(),
                StepToScreen, c, screen)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("RepaintFloor/" + name).c_str(), RepaintFloor, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Repaint/" + name).c_str(), Repaint, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The library's reporter for --benchmark_format; the library makes the
    // one for --benchmark_out itself. The summary stays out of JSON and CSV.
    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
    SummaryReporter reporter(display);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Nothing ran (a filter that matched nothing, --benchmark_list_tests): no summary.
    if (!g_seconds.empty()) {
        std::fflush(stdout);
        PrintSummary(dynamic_cast<benchmark::ConsoleReporter*>(display) != nullptr ? stdout
                                                                                   : stderr);
    }
    return 0;
}
