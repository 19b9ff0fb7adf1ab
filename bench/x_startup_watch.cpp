// SPDX-License-Identifier: MIT
// x-startup-watch: times an X program from exec until every monitor shows
// its finished picture, then measures what the program costs while idle, how
// long it takes to end on Esc, and its peak RSS.
//
//   x-startup-watch [-v|-d] [-s SETTLE_MS] [-t TIMEOUT_MS] [-i IDLE_MS] [-q esc|term] [-w EXIT_MS]
//                   [--expect WxH=PICTURE]... -- PROGRAM [ARGS]
//
// The monitors are the screen's RandR monitors. A monitor whose size has an
// --expect (a PNG or solid:RRGGBB) is finished when its area of the root
// equals that picture pixel for pixel (colour bits); any other monitor when
// the whole screen has stayed unchanged for SETTLE_MS (default 1000), at the
// last change of its area. The clock: a DAMAGE object on the root wakes the
// watcher whenever anything reaches the screen; it then grabs every monitor
// whose area was damaged (XShmGetImage) and compares it with the grab
// before, so a change is stamped with the arrival of its damage, and redraws
// that change nothing do not count. Times run from just before the
// program is spawned.
//
// After the picture: IDLE_MS (default 5000) of idle time, over which the
// program's CPU time (every thread) and context switches are counted, and
// damage and real changes of the screen; then Esc through XTEST (or SIGTERM
// to the program's process group) and the time until the program has ended,
// -1 when it has not within EXIT_MS (default 1500; it is then killed). Peak
// RSS is the program's VmHWM just before the end. Prints one line:
//   first_ms= final_ms= changes= cov=P,P,... rss_kb= idle_cpu_pct= idle_wake_per_s=
//   idle_dmg= idle_changes= quit_ms= restored=yes|no grab_ms=
// cov: per monitor, the % of its pixels that differ from the screen before
// the start (paint the root a colour no picture uses); restored: the screen
// went back to those contents after the exit; grab_ms: the longest grab.
// With -v, each grab is traced on stderr, and the moment every monitor is
// finished (or the watcher gives up) with the number of drawing requests
// that had reached each monitor's area by then (DAMAGE's raw rectangles: a
// program that shows each monitor's picture in one step has one), and when
// the last one's damage arrived.
//
// With -d, the drawings alone, with no grabs: the clock of a program whose
// monitors pass through partial states, stamped at their last drawing
// rather than at the damage before the grab that first showed the picture
// (which can precede the program's last requests). A monitor is finished at
// its last drawing once the screen has had none for SETTLE_MS; the program
// then gets SIGTERM, and the line is
//   final_ms= drawings_ms=T,T,... drawings=N,N,...
// Exit status 0; 1 with one line on stderr when the screen cannot be
// watched, or the picture does not come within TIMEOUT_MS (default 15000)
// or the program ends before it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "watch_common.h"

namespace {

// One shared-memory grab of a monitor's area.
struct Grab {
    XImage* image = nullptr;
    XShmSegmentInfo shm = {};

    const uint32_t* Row(int y) const {
        return reinterpret_cast<const uint32_t*>(image->data + size_t(y) * image->bytes_per_line);
    }
};

struct Monitor {
    int x = 0, y = 0, width = 0, height = 0;
    Grab grabs[2];  // the latest and the one before, swapped on each grab
    int latest = 0;
    std::vector<uint32_t> initial;          // before the start, in the server's pixel values
    const std::vector<uint32_t>* expected;  // the picture in the server's pixel values, or null
    bool damaged = false;
    int drawings = 0;        // drawing requests that reached the area (with -v)
    double lastDrawingMs = -1;  // the arrival of the last one's damage
    double lastChangeMs = -1;
    double matchedMs = -1;

    const Grab& Latest() const { return grabs[latest]; }
};

Display* g_display;
uint32_t g_colourMask;  // the bits of a pixel that carry colour
double g_startMs;
double g_longestGrabMs;
bool g_trace;         // -v: a line on stderr for each grab
bool g_drawingsOnly;  // -d: no grabs, the drawings alone

int Fail(const std::string& message) {
    std::fprintf(stderr, "x-startup-watch: %s\n", message.c_str());
    return 1;
}

bool MakeGrab(Grab* grab, Visual* visual, int depth, int width, int height) {
    grab->image =
        XShmCreateImage(g_display, visual, depth, ZPixmap, nullptr, &grab->shm, width, height);
    if (!grab->image || grab->image->bits_per_pixel != 32) return false;
    grab->shm.shmid =
        shmget(IPC_PRIVATE, size_t(grab->image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (grab->shm.shmid < 0) return false;
    grab->shm.shmaddr = grab->image->data = static_cast<char*>(shmat(grab->shm.shmid, nullptr, 0));
    // Marked for removal now: the segment goes with the last detach, however the watcher ends.
    shmctl(grab->shm.shmid, IPC_RMID, nullptr);
    if (grab->shm.shmaddr == reinterpret_cast<char*>(-1)) return false;
    grab->shm.readOnly = False;
    return XShmAttach(g_display, &grab->shm);
}

// True when the areas of the two grabs hold the same colours.
bool SameRows(const Monitor& m, const Grab& a, const Grab& b) {
    for (int y = 0; y < m.height; ++y) {
        const uint32_t* p = a.Row(y);
        const uint32_t* q = b.Row(y);
        for (int x = 0; x < m.width; ++x) {
            if ((p[x] ^ q[x]) & g_colourMask) return false;
        }
    }
    return true;
}

// True when the monitor's latest grab equals `pixels` (its size, row after row).
bool Equals(const Monitor& m, const std::vector<uint32_t>& pixels) {
    const Grab& g = m.Latest();
    for (int y = 0; y < m.height; ++y) {
        const uint32_t* p = g.Row(y);
        const uint32_t* q = pixels.data() + size_t(y) * m.width;
        for (int x = 0; x < m.width; ++x) {
            if ((p[x] ^ q[x]) & g_colourMask) return false;
        }
    }
    return true;
}

// Grabs the monitor's area into its other buffer and makes that the latest;
// true when it differs from the grab before.
bool GrabMonitor(Monitor& m) {
    const double start = bench::NowMs();
    Grab& next = m.grabs[1 - m.latest];
    XShmGetImage(g_display, DefaultRootWindow(g_display), next.image, m.x, m.y, AllPlanes);
    g_longestGrabMs = std::max(g_longestGrabMs, bench::NowMs() - start);
    const bool changed = !SameRows(m, next, m.Latest());
    m.latest = 1 - m.latest;
    return changed;
}

// The % of the monitor's pixels that differ from the screen before the start.
double Coverage(const Monitor& m) {
    size_t differing = 0;
    const Grab& g = m.Latest();
    for (int y = 0; y < m.height; ++y) {
        const uint32_t* p = g.Row(y);
        const uint32_t* q = m.initial.data() + size_t(y) * m.width;
        for (int x = 0; x < m.width; ++x) differing += ((p[x] ^ q[x]) & g_colourMask) != 0;
    }
    return 100.0 * differing / (double(m.width) * m.height);
}

// Converts 0xAARRGGBB pixels to the server's pixel values for a TrueColor visual.
std::vector<uint32_t> ToServerPixels(const std::vector<uint32_t>& argb, const Visual* visual) {
    auto place = [](uint32_t eightBits, unsigned long mask) {
        if (!mask) return 0u;
        int shift = __builtin_ctzl(mask);
        const int bits = __builtin_popcountl(mask);
        return uint32_t(((eightBits >> (8 - std::min(bits, 8))) << shift) & mask);
    };
    std::vector<uint32_t> out(argb.size());
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint32_t p = argb[i];
        out[i] = place((p >> 16) & 0xFF, visual->red_mask) |
                 place((p >> 8) & 0xFF, visual->green_mask) | place(p & 0xFF, visual->blue_mask);
    }
    return out;
}

// The program's CPU time in milliseconds (all its threads), -1 when gone.
double CpuMs(pid_t pid) {
    clockid_t clock;
    timespec t;
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The context switches of every thread of the program so far.
long ContextSwitches(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    long total = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        FILE* status = std::fopen((tasks + "/" + entry->d_name + "/status").c_str(), "r");
        if (!status) continue;
        char line[256];
        long n;
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1 ||
                std::sscanf(line, "nonvoluntary_ctxt_switches: %ld", &n) == 1) {
                total += n;
            }
        }
        std::fclose(status);
    }
    closedir(dir);
    return total;
}

struct Watch {
    std::vector<Monitor>* monitors;
    Damage damage;
    XserverRegion parts;
    int damageEvent;
    Damage raw;  // with -v: every drawing request's rectangle; else None
};

// XCheckIfEvent's test for the raw damage of the Watch at `data`.
Bool IsRawDamage(Display*, XEvent* event, XPointer data) {
    const Watch& w = *reinterpret_cast<const Watch*>(data);
    return w.raw && event->type == w.damageEvent + XDamageNotify &&
           reinterpret_cast<const XDamageNotifyEvent*>(event)->damage == w.raw;
}

// Takes one event that arrived at `arrival`: true for damage that asks for
// a look at the monitors; a raw rectangle counts as a drawing on each
// monitor it touches.
bool TakeEvent(Watch& w, const XEvent& event, double arrival) {
    if (event.type != w.damageEvent + XDamageNotify) return false;
    const XDamageNotifyEvent& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
    if (!w.raw || notify.damage != w.raw) return true;
    const XRectangle& r = notify.area;
    for (Monitor& m : *w.monitors) {
        if (r.x < m.x + m.width && r.x + r.width > m.x && r.y < m.y + m.height &&
            r.y + r.height > m.y) {
            ++m.drawings;
            m.lastDrawingMs = arrival;
        }
    }
    return false;
}

// Waits up to `timeoutMs` for damage; on damage, grabs every damaged monitor
// and stamps changes with the arrival. Returns the number of damage events
// read, and sets *changed when some monitor's area changed.
int WaitForDamage(Watch& w, double timeoutMs, bool* changed) {
    *changed = false;
    if (!XPending(g_display)) {
        pollfd fd = {ConnectionNumber(g_display), POLLIN, 0};
        if (poll(&fd, 1, int(std::max(0.0, timeoutMs))) <= 0) return 0;
    }
    const double arrival = bench::NowMs() - g_startMs;
    int events = 0;
    while (XPending(g_display)) {
        XEvent event;
        XNextEvent(g_display, &event);
        if (TakeEvent(w, event, arrival)) ++events;
    }
    if (!events) return 0;
    // What was drawn since the last look; later drawing raises a new event.
    XDamageSubtract(g_display, w.damage, None, w.parts);
    int count = 0;
    XRectangle* rects = XFixesFetchRegion(g_display, w.parts, &count);
    for (Monitor& m : *w.monitors) {
        for (int i = 0; i < count; ++i) {
            const XRectangle& r = rects[i];
            if (r.x < m.x + m.width && r.x + r.width > m.x && r.y < m.y + m.height &&
                r.y + r.height > m.y) {
                m.damaged = true;
            }
        }
    }
    if (rects) XFree(rects);
    for (size_t k = 0; k < w.monitors->size(); ++k) {
        Monitor& m = (*w.monitors)[k];
        if (!m.damaged) continue;
        m.damaged = false;
        const bool differs = GrabMonitor(m);
        if (differs) {
            *changed = true;
            m.lastChangeMs = arrival;
            if (m.expected) m.matchedMs = Equals(m, *m.expected) ? arrival : -1;
        }
        if (g_trace) {
            std::fprintf(stderr, "%.2f ms: monitor %zu %s%s, done at %.2f ms\n", arrival, k,
                         differs ? "changed" : "unchanged", m.matchedMs >= 0 ? ", matches" : "",
                         bench::NowMs() - g_startMs);
        }
    }
    return events;
}

// Waits up to `waitMs` for the program to end; its time in ms, or -1.
double WaitForExit(pid_t child, double waitMs, int* status) {
    const double start = bench::NowMs();
    for (;;) {
        if (waitpid(child, status, WNOHANG) == child) return bench::NowMs() - start;
        if (bench::NowMs() - start > waitMs) return -1;
        const timespec pause = {0, 100000};
        nanosleep(&pause, nullptr);
    }
}

// The -d watch: until every monitor has had a drawing and the screen then
// none for `settleMs`.
int WatchDrawings(Watch& w, pid_t child, double settleMs, double timeoutMs) {
    std::vector<Monitor>& monitors = *w.monitors;
    double lastMs = -1;
    int status = 0;
    const char* problem = nullptr;
    for (;;) {
        const double now = bench::NowMs() - g_startMs;
        bool all = true;
        for (const Monitor& m : monitors) all = all && m.drawings > 0;
        if (all && now - lastMs >= settleMs) break;
        if (now > timeoutMs) {
            problem = "the drawings did not come in time";
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            return Fail("the program ended before it drew on every monitor");
        }
        if (!XPending(g_display)) {
            pollfd fd = {ConnectionNumber(g_display), POLLIN, 0};
            poll(&fd, 1, 10);
        }
        const double arrival = bench::NowMs() - g_startMs;
        while (XPending(g_display)) {
            XEvent event;
            XNextEvent(g_display, &event);
            TakeEvent(w, event, arrival);
        }
        for (const Monitor& m : monitors) lastMs = std::max(lastMs, m.lastDrawingMs);
    }
    kill(-child, SIGTERM);
    if (WaitForExit(child, 1500, &status) < 0) kill(-child, SIGKILL);
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
    if (problem) return Fail(problem);
    std::string times, counts;
    for (const Monitor& m : monitors) {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%s%.1f", times.empty() ? "" : ",", m.lastDrawingMs);
        times += figure;
        std::snprintf(figure, sizeof figure, "%s%d", counts.empty() ? "" : ",", m.drawings);
        counts += figure;
    }
    std::printf("final_ms=%.1f drawings_ms=%s drawings=%s\n", lastMs, times.c_str(),
                counts.c_str());
    return 0;
}

const char kUsage[] =
    "usage: x-startup-watch [-v|-d] [-s SETTLE_MS] [-t TIMEOUT_MS] [-i IDLE_MS] [-q esc|term] [-w "
    "EXIT_MS]"
    " [--expect WxH=PICTURE]... -- PROGRAM [ARGS]";

}  // namespace

int main(int argc, char** argv) {
    double settleMs = 1000, timeoutMs = 15000, idleMs = 5000, exitMs = 1500;
    std::string quit = "esc";
    std::map<std::string, std::string> pictures;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "-v") {
            g_trace = true;
            continue;
        }
        if (arg == "-d") {
            g_drawingsOnly = true;
            continue;
        }
        if (i + 1 >= argc) return Fail(kUsage);
        const std::string value = argv[++i];
        if (arg == "-s") {
            settleMs = std::atof(value.c_str());
        } else if (arg == "-t") {
            timeoutMs = std::atof(value.c_str());
        } else if (arg == "-i") {
            idleMs = std::atof(value.c_str());
        } else if (arg == "-w") {
            exitMs = std::atof(value.c_str());
        } else if (arg == "-q" && (value == "esc" || value == "term")) {
            quit = value;
        } else if (arg == "--expect" && value.find('=') != std::string::npos) {
            pictures[value.substr(0, value.find('='))] = value.substr(value.find('=') + 1);
        } else {
            return Fail(kUsage);
        }
    }
    if (i >= argc) return Fail("no program to start; " + std::string(kUsage));

    g_display = XOpenDisplay(nullptr);
    if (!g_display) return Fail("cannot open the X display " + std::string(XDisplayName(nullptr)));
    fcntl(ConnectionNumber(g_display), F_SETFD, FD_CLOEXEC);
    int damageEvent, damageError, fixesEvent, fixesError, major, minor, opcode, ignore;
    if (!XDamageQueryExtension(g_display, &damageEvent, &damageError) ||
        !XFixesQueryExtension(g_display, &fixesEvent, &fixesError) ||
        !XShmQueryExtension(g_display) ||
        !XTestQueryExtension(g_display, &ignore, &ignore, &major, &minor) ||
        !XQueryExtension(g_display, "RANDR", &opcode, &ignore, &ignore)) {
        return Fail("the X server lacks DAMAGE, XFIXES, MIT-SHM, XTEST or RANDR");
    }
    const int screen = DefaultScreen(g_display);
    const Window root = RootWindow(g_display, screen);
    Visual* visual = DefaultVisual(g_display, screen);
    const int depth = DefaultDepth(g_display, screen);
    if (visual->c_class != TrueColor || depth < 24) {
        return Fail("the root's visual is not TrueColor of depth 24 or 32");
    }
    g_colourMask = uint32_t(visual->red_mask | visual->green_mask | visual->blue_mask);

    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(g_display, root, True, &count);
    if (!info || count == 0) return Fail("the screen has no RandR monitors");
    std::vector<Monitor> monitors(count);
    std::map<std::string, std::vector<uint32_t>> loaded;
    for (int k = 0; k < count; ++k) {
        Monitor& m = monitors[k];
        m.x = info[k].x;
        m.y = info[k].y;
        m.width = info[k].width;
        m.height = info[k].height;
        m.expected = nullptr;
        for (Grab& grab : m.grabs) {
            if (!MakeGrab(&grab, visual, depth, m.width, m.height)) {
                return Fail("cannot make a shared-memory image of " + std::to_string(m.width) +
                            "x" + std::to_string(m.height));
            }
        }
        const std::string size = std::to_string(m.width) + "x" + std::to_string(m.height);
        auto picture = pictures.find(size);
        if (picture == pictures.end()) continue;
        auto found = loaded.find(size);
        if (found == loaded.end()) {
            std::string error;
            std::vector<uint32_t> argb;
            if (!bench::LoadPicture(picture->second, m.width, m.height, &argb, &error)) {
                return Fail(error);
            }
            found = loaded.emplace(size, ToServerPixels(argb, visual)).first;
        }
        m.expected = &found->second;
    }
    XRRFreeMonitors(info);

    Watch watch{&monitors, XDamageCreate(g_display, root, XDamageReportNonEmpty),
                XFixesCreateRegion(g_display, nullptr, 0), damageEvent,
                g_trace || g_drawingsOnly
                    ? XDamageCreate(g_display, root, XDamageReportRawRectangles)
                    : None};
    XSync(g_display, False);
    // What the screen shows before the start; damage so far is no one's.
    XDamageSubtract(g_display, watch.damage, None, None);
    for (Monitor& m : monitors) {
        GrabMonitor(m);
        GrabMonitor(m);
        const Grab& g = m.Latest();
        m.initial.resize(size_t(m.width) * m.height);
        for (int y = 0; y < m.height; ++y) {
            std::memcpy(m.initial.data() + size_t(y) * m.width, g.Row(y), size_t(m.width) * 4);
        }
    }
    XSync(g_display, True);
    g_longestGrabMs = 0;
    for (Monitor& m : monitors) m.drawings = 0;

    g_startMs = bench::NowMs();
    const pid_t child = bench::StartProgram(argv + i, -1, true, "x-startup-watch");
    if (child < 0) return 1;
    if (g_drawingsOnly) return WatchDrawings(watch, child, settleMs, timeoutMs);

    // Until every monitor is finished.
    double firstMs = -1, lastChangeMs = -1;
    int changes = 0, status = 0;
    const char* problem = nullptr;
    bool ended = false;
    for (;;) {
        bool anySettled = false, finished = true;
        for (const Monitor& m : monitors) {
            if (m.expected) {
                finished = finished && m.matchedMs >= 0;
            } else {
                anySettled = true;
            }
        }
        const double now = bench::NowMs() - g_startMs;
        const double quietSince = lastChangeMs >= 0 ? lastChangeMs : 0;
        if (finished && (!anySettled || now - quietSince >= settleMs)) break;
        if (now > timeoutMs) {
            problem = "the picture did not come in time";
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            problem = "the program ended before its picture was finished";
            ended = true;
            break;
        }
        double wait = 10;
        if (finished && anySettled) wait = std::min(wait, quietSince + settleMs - now);
        bool changed;
        WaitForDamage(watch, wait, &changed);
        if (changed) {
            ++changes;
            lastChangeMs = 0;
            for (const Monitor& m : monitors) lastChangeMs = std::max(lastChangeMs, m.lastChangeMs);
            if (firstMs < 0) firstMs = lastChangeMs;
        }
    }
    if (g_trace) {
        // The drawings the last grab's answer brought in count too; other
        // events stay queued for the idle time.
        XEvent event;
        const double arrival = bench::NowMs() - g_startMs;
        while (XCheckIfEvent(g_display, &event, IsRawDamage, reinterpret_cast<XPointer>(&watch))) {
            TakeEvent(watch, event, arrival);
        }
        std::fprintf(stderr, "%.2f ms: %s\n", bench::NowMs() - g_startMs,
                     problem ? "given up" : "every monitor finished");
        for (size_t k = 0; k < monitors.size(); ++k) {
            std::fprintf(stderr, "monitor %zu: %d drawings, the last at %.2f ms\n", k,
                         monitors[k].drawings, monitors[k].lastDrawingMs);
        }
    }
    if (problem) {
        for (size_t k = 0; k < monitors.size(); ++k) {
            const Monitor& m = monitors[k];
            std::fprintf(stderr,
                         "x-startup-watch: monitor %zu (%dx%d+%d+%d): %s, %.1f %% covered\n", k,
                         m.width, m.height, m.x, m.y,
                         !m.expected           ? "no picture expected"
                         : m.matchedMs >= 0    ? "showed its picture"
                         : m.lastChangeMs >= 0 ? "never showed its picture"
                                               : "never changed",
                         Coverage(m));
        }
        if (!ended) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
        }
        return Fail(problem);
    }
    double finalMs = 0;
    for (const Monitor& m : monitors) {
        finalMs = std::max(finalMs, m.expected ? m.matchedMs : m.lastChangeMs);
    }
    std::string cover;
    for (const Monitor& m : monitors) {
        char figure[16];
        std::snprintf(figure, sizeof figure, "%s%.1f", cover.empty() ? "" : ",", Coverage(m));
        cover += figure;
    }

    // The idle period.
    const double cpuBefore = CpuMs(child);
    const long switchesBefore = ContextSwitches(child);
    const double idleStart = bench::NowMs();
    int idleDamage = 0, idleChanges = 0;
    while (bench::NowMs() - idleStart < idleMs) {
        bool changed;
        idleDamage += WaitForDamage(watch, idleMs - (bench::NowMs() - idleStart), &changed);
        idleChanges += changed;
    }
    const double idleSeconds = (bench::NowMs() - idleStart) / 1000;
    const double cpuAfter = CpuMs(child);
    const long switchesAfter = ContextSwitches(child);
    const double idleCpuPct =
        cpuBefore >= 0 && cpuAfter >= 0 ? (cpuAfter - cpuBefore) / 10 / idleSeconds : -1;
    const double idleWakePerS = (switchesAfter - switchesBefore) / idleSeconds;

    const long peakRssKb = bench::PeakRssKb(child);

    // The end: Esc on the keyboard (the program's window has the focus), or SIGTERM.
    if (quit == "esc") {
        const KeyCode escape = XKeysymToKeycode(g_display, XK_Escape);
        XTestFakeKeyEvent(g_display, escape, True, CurrentTime);
        XTestFakeKeyEvent(g_display, escape, False, CurrentTime);
        XFlush(g_display);
    } else {
        kill(-child, SIGTERM);
    }
    const double quitMs = WaitForExit(child, exitMs, &status);
    if (quitMs < 0) {
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
    }
    // Whatever else the program left in its group goes with it.
    kill(-child, SIGKILL);

    // The screen once the program's windows have gone: quiet for 200 ms, at most 2 s.
    const double restoreStart = bench::NowMs();
    double quietStart = restoreStart;
    while (bench::NowMs() - quietStart < 200 && bench::NowMs() - restoreStart < 2000) {
        bool changed;
        if (WaitForDamage(watch, 50, &changed)) quietStart = bench::NowMs();
    }
    bool restored = true;
    for (Monitor& m : monitors) {
        GrabMonitor(m);
        restored = restored && Equals(m, m.initial);
    }

    std::printf(
        "first_ms=%.1f final_ms=%.1f changes=%d cov=%s rss_kb=%ld idle_cpu_pct=%.3f "
        "idle_wake_per_s=%.2f idle_dmg=%d idle_changes=%d quit_ms=%.1f restored=%s grab_ms=%.1f\n",
        firstMs, finalMs, changes, cover.c_str(), peakRssKb, idleCpuPct, idleWakePerS, idleDamage,
        idleChanges, quitMs, restored ? "yes" : "no", g_longestGrabMs);
    return 0;
}
