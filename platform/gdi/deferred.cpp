// SPDX-License-Identifier: MIT
// Deferred drawing: calls into a large bitmap are kept and drawn when its
// pixels are first needed (a blit from it, GetPixel, GetDIBits, a call that
// cannot be kept), in horizontal bands of rows, each band taking every call
// in order while it stays in the cache. The bands are shared out to the
// process's pool of workers (gdi/work_pool.h), the calling thread taking
// part.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#if QUORVEL_DRAW_THREADS
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#endif

#include "gdi/objects.h"
#include "gdi/work_pool.h"
#include "testing/testing.h"

namespace quorvel::platform::gdi {

namespace {

// Bitmaps of at least this many pixels defer their drawing: a 1024 x 768
// canvas and larger. Smaller ones (emblems, tests' pictures) draw at once.
constexpr int64_t kDeferredPixels = 1024 * 768;

// A band holds about this many bytes, so that it stays in a core's cache
// while every call is drawn into it.
constexpr int64_t kBandBytes = 1 << 20;

// A thread takes part for every this many pixels of work: a small picture
// is done sooner than workers wake.
constexpr int64_t kPixelsPerThread = 1 << 18;

// A bitmap keeps at most this many calls (a few MiB); one more draws them
// first, so that drawing without ever reading cannot grow without bound.
constexpr size_t kMaxPendingCalls = 1 << 16;

// Room held back, from the making of a deferring bitmap until what it keeps
// is drawn, for drawing a call at once when it can be neither kept nor
// drawn for lack of memory: given back then, the call is drawn after all,
// so that a canvas that could be made never shows a picture with a call
// missing. Far more than tracing any one figure of a 16384-pixel canvas
// needs.
constexpr size_t kDrawingReserveBytes = size_t{1} << 20;
void* g_drawingReserve = nullptr;

int64_t g_deferredPixels = kDeferredPixels;
int g_bandRows = 0;  // 0: from kBandBytes

// Draws one kept call, clipped to `band` as well as its own clip.
void DrawCommandIn(const raster::Pixmap& pixmap, const raster::Rect& band,
                   const DrawCommand& command) {
    const raster::Rect clip = raster::Intersect(command.clip, band);
    if (clip.IsEmpty()) {
        return;
    }
    switch (command.kind) {
    case DrawCommand::Kind::Fill:
        raster::FillRect(pixmap, clip, command.box, command.style.brushValue);
        break;
    case DrawCommand::Kind::Line:
        raster::DrawLine(pixmap, clip, command.x0, command.y0, command.x1, command.y1,
                         command.style.penValue);
        break;
    case DrawCommand::Kind::WideLine:
        raster::DrawWideLine(pixmap, clip, command.x0, command.y0, command.x1, command.y1,
                             command.style.penWidth, command.style.penValue);
        break;
    case DrawCommand::Kind::Rectangle:
        raster::DrawRectangle(pixmap, clip, command.box, command.style);
        break;
    case DrawCommand::Kind::Ellipse:
        if (command.ellipse) {
            raster::PaintEllipse(pixmap, clip, *command.ellipse);
        } else {
            raster::DrawEllipse(pixmap, clip, command.box, command.style);
        }
        break;
    case DrawCommand::Kind::Blit: {
        const int columns = command.box.right - command.box.left;
        const int rows = command.box.bottom - command.box.top;
        const raster::Pixmap source{const_cast<uint8_t*>(command.pixels->data()), columns, rows,
                                    command.stride, pixmap.format};
        raster::Blit(pixmap, clip, command.box.left, command.box.top, source, 0, 0, columns, rows);
        break;
    }
    }
}

// Runs `draw`; where it runs out of memory, gives back the reserve and
// runs it again (drawing only writes pixels, so a second time is the same).
template <typename Draw>
void DrawWithReserve(Draw&& draw) {
    try {
        draw();
    } catch (const std::bad_alloc&) {
        if (!g_drawingReserve) {
            throw;
        }
        std::free(g_drawingReserve);
        g_drawingReserve = nullptr;
        draw();
    }
}

// Rows first..last, both included.
struct RowSpan {
    int64_t first;
    int64_t last;
};

// The rows a kept call can draw on (or more): its clip's, cut to its figure
// and the reach of its pen.
RowSpan RowsReached(const DrawCommand& command) {
    int64_t top = command.box.top;
    int64_t bottom = int64_t{command.box.bottom} - 1;
    const int64_t reach = command.style.penWidth / 2 + 1;
    switch (command.kind) {
    case DrawCommand::Kind::Fill:
    case DrawCommand::Kind::Blit:
        top = std::min<int64_t>(command.box.top, command.box.bottom);
        bottom = std::max<int64_t>(command.box.top, command.box.bottom);
        break;
    case DrawCommand::Kind::Line:
    case DrawCommand::Kind::WideLine:
        top = std::min(command.y0, command.y1) - reach;
        bottom = std::max(command.y0, command.y1) + reach;
        break;
    case DrawCommand::Kind::Rectangle:
    case DrawCommand::Kind::Ellipse:
        top -= reach;
        bottom += reach;
        break;
    }
    return RowSpan{std::max<int64_t>(top, command.clip.top),
                   std::min<int64_t>(bottom, int64_t{command.clip.bottom} - 1)};
}

// The rows of each band of `bitmap`.
int BandRows(const BitmapData& bitmap) {
    if (g_bandRows > 0) {
        return g_bandRows;
    }
    return static_cast<int>(std::max<int64_t>(8, kBandBytes / std::max(bitmap.stride, 1)));
}

}  // namespace

// An ellipse's figure, traced by a background job of the pool while the
// program goes on drawing; it lives on the heap, not in the call, so the
// calls may move meanwhile.
struct EllipseTrace {
    std::shared_ptr<Task> task;
    std::shared_ptr<const raster::EllipseFigure> figure;  // null: no memory for it
};

namespace {

// Room that background work may take beside the program's own: while the
// address space is limited and less than this is left, tracing is done at
// the call, as the program makes it, so that work beside the program never
// takes the room of a call the program makes (a brush, a kept call).
constexpr size_t kBackgroundRoomBytes = size_t{8} << 20;

// Whether the address space left leaves room for background work.
bool RoomForBackgroundWork() {
#if QUORVEL_DRAW_THREADS
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) {
        return false;
    }
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    const size_t used = static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return read && limit.rlim_cur > used && limit.rlim_cur - used >= kBackgroundRoomBytes;
#else
    return true;
#endif
}

// Starts tracing `command`'s ellipse in the background, where the pool can
// take it and there is room for it; else traces it now.
void StartTrace(const raster::Pixmap& bounds, DrawCommand& command) {
    if (!RoomForBackgroundWork()) {
        try {
            command.ellipse = std::make_shared<const raster::EllipseFigure>(
                raster::TraceEllipse(bounds, command.clip, command.box, command.style));
        } catch (const std::bad_alloc&) {
            // Traced when the calls are drawn.
        }
        return;
    }
    try {
        auto trace = std::make_shared<EllipseTrace>();
        const raster::Pixmap shape{nullptr, bounds.width, bounds.height, bounds.stride,
                                   bounds.format};
        // The job holds the trace weakly: a canvas deleted before it runs
        // takes the trace with it, and the job then has nothing to do (a
        // strong hold would tie the trace and its own task in a cycle).
        trace->task = Post([weak = std::weak_ptr<EllipseTrace>(trace), shape, clip = command.clip,
                            box = command.box, style = command.style] {
            const std::shared_ptr<EllipseTrace> held = weak.lock();
            if (!held) {
                return;
            }
            try {
                held->figure = std::make_shared<const raster::EllipseFigure>(
                    raster::TraceEllipse(shape, clip, box, style));
            } catch (const std::bad_alloc&) {
            }
        });
        command.trace = std::move(trace);
    } catch (const std::bad_alloc&) {
        // Traced when the calls are drawn.
    }
}

// Traces every ellipse of `commands` not traced yet, side by side (on the
// worker threads where the build has them): once for the whole clip of its
// call, then painted band by band. Without memory for a figure, that call
// stays untraced and is drawn whole wherever it is drawn.
void TraceEllipses(const raster::Pixmap& pixmap, std::vector<DrawCommand>& commands) {
    std::vector<size_t> untraced;
    for (size_t i = 0; i < commands.size(); ++i) {
        DrawCommand& command = commands[i];
        if (command.trace) {
            Wait(command.trace->task);
            command.ellipse = std::move(command.trace->figure);
            command.trace.reset();
        }
        if (command.kind == DrawCommand::Kind::Ellipse && !command.ellipse) {
            untraced.push_back(i);
        }
    }
    ForEachBand(static_cast<int>(untraced.size()), int64_t{pixmap.width} * pixmap.height,
                [&](int figure) {
                    DrawCommand& command = commands[untraced[static_cast<size_t>(figure)]];
                    try {
                        command.ellipse = std::make_shared<const raster::EllipseFigure>(
                            raster::TraceEllipse(pixmap, command.clip, command.box, command.style));
                    } catch (const std::bad_alloc&) {
                    }
                });
}

// Draws `commands` into `area` of `target` in bands of `rows` rows (on the
// pool), each band taking every call that reaches it, in order; over zeros
// (the fresh bitmap's) where `black`. The ellipses are traced already.
void DrawInBands(const std::vector<DrawCommand>& commands, const raster::Pixmap& target,
                 const raster::Rect& area, int rows, bool black) {
    std::vector<RowSpan> reach;
    reach.reserve(commands.size());
    for (const DrawCommand& command : commands) {
        reach.push_back(RowsReached(command));
    }
    ForEachBand((area.bottom - area.top + rows - 1) / rows,
                int64_t{area.right - area.left} * (area.bottom - area.top), [&](int band) {
                    const raster::Rect clip{area.left, area.top + band * rows, area.right,
                                            std::min(area.bottom, area.top + (band + 1) * rows)};
                    if (black) {
                        raster::FillRect(target, clip, clip, 0);
                    }
                    for (size_t i = 0; i < commands.size(); ++i) {
                        if (reach[i].last >= clip.top && reach[i].first < clip.bottom) {
                            DrawCommandIn(target, clip, commands[i]);
                        }
                    }
                });
}

}  // namespace

bool ReleaseDrawingReserve() noexcept {
    if (!g_drawingReserve) {
        return false;
    }
    std::free(g_drawingReserve);
    g_drawingReserve = nullptr;
    return true;
}

bool HoldDrawingReserve(int64_t pixels) {
    if (pixels < g_deferredPixels) {
        return true;
    }
    StartWorkers();
    if (g_drawingReserve) {
        return true;
    }
    g_drawingReserve = std::malloc(kDrawingReserveBytes);
    return g_drawingReserve != nullptr;
}

bool DefersDrawing(const Object& dc) {
    if (dc.dc.window) {
        return false;
    }
    const Object* bitmap = Lookup(dc.dc.bitmap, Kind::Bitmap);
    return bitmap && !bitmap->stock &&
           int64_t{bitmap->bitmap.width} * bitmap->bitmap.height >= g_deferredPixels;
}

void Defer(const Object& dc, DrawCommand command) {
    BitmapData& bitmap = Lookup(dc.dc.bitmap, Kind::Bitmap)->bitmap;
    try {
        if (bitmap.pending.size() >= kMaxPendingCalls) {
            DrawPending(bitmap);
        }
        // On a failure to grow, push_back leaves both the queue and the call
        // as they were.
        bitmap.pending.push_back(std::move(command));
        if (bitmap.pending.back().kind == DrawCommand::Kind::Ellipse) {
            StartTrace(BitmapPixmap(bitmap), bitmap.pending.back());
        }
        return;
    } catch (const std::bad_alloc&) {
    }
    // No room to keep the call: what is queued, then the call, drawn now.
    // Where even that cannot be done, std::bad_alloc leaves here with the
    // queue whole (DrawPending) and the caller fails.
    DrawPending(bitmap);
    const raster::Pixmap pixmap = BitmapPixmap(bitmap);
    DrawWithReserve([&] { DrawCommandIn(pixmap, raster::Bounds(pixmap), command); });
}

void ForEachBand(int bands, int64_t pixels, const std::function<void(int)>& work) {
    if (bands <= 0) {
        return;
    }
    std::vector<std::atomic<bool>> failed(static_cast<size_t>(bands));
    const int threads = static_cast<int>(std::clamp<int64_t>(pixels / kPixelsPerThread, 1, bands));
    RunInParallel(bands, threads, [&](int band) {
        try {
            work(band);
        } catch (const std::bad_alloc&) {
            failed[static_cast<size_t>(band)] = true;
        }
    });
    for (int band = 0; band < bands; ++band) {
        if (failed[static_cast<size_t>(band)]) {
            work(band);
        }
    }
}

void DrawPending(BitmapData& bitmap) {
    std::vector<DrawCommand>& commands = bitmap.pending;
    if (commands.empty()) {
        return;
    }
    bitmap.drawn = true;
    const raster::Pixmap pixmap = BitmapPixmap(bitmap);
    // Every call only writes pixels, never reads them, so a band drawn
    // again from its first call comes out the same, and so does the whole
    // bitmap drawn again after some of its bands.
    try {
        TraceEllipses(pixmap, commands);
        DrawInBands(commands, pixmap, raster::Bounds(pixmap), BandRows(bitmap), false);
    } catch (const std::bad_alloc&) {
        // No room for the bands: each call over the whole bitmap, in order.
        // A call that cannot be drawn stays queued with those after it, and
        // std::bad_alloc goes on to the caller.
        size_t drawn = 0;
        try {
            for (; drawn < commands.size(); ++drawn) {
                DrawWithReserve(
                    [&] { DrawCommandIn(pixmap, raster::Bounds(pixmap), commands[drawn]); });
            }
        } catch (const std::bad_alloc&) {
            commands.erase(commands.begin(), commands.begin() + static_cast<ptrdiff_t>(drawn));
            throw;
        }
    }
    // Gives the queue's memory back, and the reserve with it: what was kept
    // is drawn, and what comes next (the window's share of the picture, in
    // the display) may need the room. The next deferring bitmap holds it
    // again.
    std::vector<DrawCommand>().swap(commands);
    std::free(g_drawingReserve);
    g_drawingReserve = nullptr;
}

void DrawPendingInto(BitmapData& bitmap, const raster::Rect& area, const raster::Pixmap& target) {
    // Traced for the whole bitmap: the figures stay with the calls.
    TraceEllipses(BitmapPixmap(bitmap), bitmap.pending);
    DrawInBands(bitmap.pending, target, area,
                std::max(8, static_cast<int>(kBandBytes / std::max(target.stride, 1))), true);
}

std::vector<raster::Recording> RecordPending(BitmapData& bitmap, const raster::Rect& area,
                                             size_t maxSteps) {
    TraceEllipses(BitmapPixmap(bitmap), bitmap.pending);
    const std::vector<DrawCommand>& commands = bitmap.pending;
    // Parts of about this many calls each are recorded side by side; their
    // steps in turn are the steps of the whole.
    constexpr size_t kCallsPerPart = 64;
    const size_t parts = (commands.size() + kCallsPerPart - 1) / kCallsPerPart;
    std::vector<raster::Recording> recordings(parts, raster::Recording(maxSteps));
    std::atomic<size_t> steps{0};
    ForEachBand(static_cast<int>(parts), int64_t{area.right - area.left} * (area.bottom - area.top),
                [&](int part) {
                    raster::Recording& recording = recordings[static_cast<size_t>(part)];
                    recording = raster::Recording(maxSteps);
                    raster::Pixmap pixmap = BitmapPixmap(bitmap);
                    pixmap.pixels = nullptr;
                    pixmap.recording = &recording;
                    const size_t first = static_cast<size_t>(part) * kCallsPerPart;
                    const size_t last = std::min(commands.size(), first + kCallsPerPart);
                    for (size_t i = first; i < last && recording.Complete(); ++i) {
                        DrawCommandIn(pixmap, area, commands[i]);
                    }
                    if (steps += recording.Steps().size(), steps > maxSteps) {
                        recording.Abandon();
                    }
                });
    return recordings;
}

}  // namespace quorvel::platform::gdi

namespace quorvel::testing {

void SetDeferredDrawing(int64_t minimumPixels, int bandRows) {
    platform::gdi::g_deferredPixels =
        minimumPixels > 0 ? minimumPixels : platform::gdi::kDeferredPixels;
    platform::gdi::g_bandRows = bandRows;
}

}  // namespace quorvel::testing
