// SPDX-License-Identifier: MIT
// wayland-startup-watch: times a Wayland client from exec until every
// output of a wlroots compositor shows its finished picture, and reports the
// client's peak RSS.
//
//   wayland-startup-watch [--timeout MS] --expect WxH=PICTURE... -- PROGRAM [ARGS]
//
// PICTURE is a PNG or solid:RRGGBB; each output takes the picture given
// for its device size (its current mode). The watcher connects first, then
// starts PROGRAM and captures every output again and again through
// zwlr_screencopy_manager_v1 (one capture waits for the compositor's next
// frame of that output) until each capture equals its picture pixel for
// pixel. An output's time is when the first matching capture arrived, from
// the exec; the program's time is the latest of them. Then PROGRAM gets
// SIGTERM; its peak RSS is its VmHWM read just before. Prints one line:
//   ms=T rss_kb=K
// Exit status 0; 1 with one line on stderr when the pictures do not come
// within the timeout (default 10000 ms), the program ends first, or the
// compositor lacks what the watcher needs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "watch_common.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace {

struct Output {
    wl_output* output = nullptr;
    int width = 0;
    int height = 0;
    const std::vector<uint32_t>* expected = nullptr;
    // The capture in flight, its shm buffer (kept across captures).
    zwlr_screencopy_frame_v1* frame = nullptr;
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t size = 0;
    uint32_t bufferWidth = 0, bufferHeight = 0, stride = 0, format = 0;
    bool yInvert = false;
    bool bufferOffered = false;
    double matchedMs = -1;
    long captures = 0;
};

zwlr_screencopy_manager_v1* g_screencopy;
wl_shm* g_shm;
std::vector<Output*> g_outputs;
double g_startMs;

int Fail(const std::string& message) {
    std::fprintf(stderr, "wayland-startup-watch: %s\n", message.c_str());
    return 1;
}

void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        static_cast<Output*>(data)->width = width;
        static_cast<Output*>(data)->height = height;
    }
}
void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t) {}
void OnDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, int32_t) {}
void OnName(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone, OnScale, OnName, OnName};

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        g_screencopy = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, version < 3 ? version : 3));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        g_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        Output* output = new Output;
        output->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2));
        wl_output_add_listener(output->output, &kOutputListener, output);
        g_outputs.push_back(output);
    }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Makes (or keeps) the output's shm buffer for the size the capture offers.
bool EnsureBuffer(Output* o) {
    const size_t size = size_t(o->stride) * o->bufferHeight;
    if (o->buffer && o->size == size) return true;
    if (o->buffer) {
        wl_buffer_destroy(o->buffer);
        munmap(o->pixels, o->size);
        o->buffer = nullptr;
    }
    const int fd = memfd_create("wayland-startup-watch", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) < 0) return false;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(g_shm, fd, int32_t(size));
    o->buffer = wl_shm_pool_create_buffer(pool, 0, int32_t(o->bufferWidth), int32_t(o->bufferHeight),
                                          int32_t(o->stride), o->format);
    wl_shm_pool_destroy(pool);
    close(fd);
    o->pixels = static_cast<uint32_t*>(pixels);
    o->size = size;
    return true;
}

// True when the capture equals the output's picture (colour bits only).
bool Matches(const Output* o) {
    if (int(o->bufferWidth) != o->width || int(o->bufferHeight) != o->height) return false;
    for (int y = 0; y < o->height; ++y) {
        const int row = o->yInvert ? o->height - 1 - y : y;
        const uint32_t* actual = o->pixels + size_t(row) * (o->stride / 4);
        const uint32_t* expected = o->expected->data() + size_t(y) * o->width;
        for (int x = 0; x < o->width; ++x) {
            if (((actual[x] ^ expected[x]) & 0xffffff) != 0) return false;
        }
    }
    return true;
}

void OnBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
              uint32_t height, uint32_t stride) {
    Output* o = static_cast<Output*>(data);
    if (format != WL_SHM_FORMAT_XRGB8888 && format != WL_SHM_FORMAT_ARGB8888) return;
    o->format = format;
    o->bufferWidth = width;
    o->bufferHeight = height;
    o->stride = stride;
    o->bufferOffered = true;
}

void Copy(Output* o);

// The shm offer; before version 3 (no buffer_done) the copy follows it.
void OnShmBuffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width,
                 uint32_t height, uint32_t stride) {
    OnBuffer(data, frame, format, width, height, stride);
    if (zwlr_screencopy_frame_v1_get_version(frame) < 3) Copy(static_cast<Output*>(data));
}

// Copies once the compositor has offered every buffer kind (version 3), or
// straight after the shm offer (versions 1 and 2).
void Copy(Output* o) {
    if (!o->bufferOffered || !EnsureBuffer(o)) {
        std::exit(Fail("the compositor offers no XRGB8888 or ARGB8888 capture buffer"));
    }
    zwlr_screencopy_frame_v1_copy(o->frame, o->buffer);
}

void OnBufferDone(void* data, zwlr_screencopy_frame_v1*) { Copy(static_cast<Output*>(data)); }

void OnFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<Output*>(data)->yInvert = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}

void EndCapture(Output* o) {
    zwlr_screencopy_frame_v1_destroy(o->frame);
    o->frame = nullptr;
    o->bufferOffered = false;
}

void OnReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    Output* o = static_cast<Output*>(data);
    const double now = bench::NowMs();
    ++o->captures;
    if (Matches(o)) o->matchedMs = now - g_startMs;
    EndCapture(o);
}

void OnFailed(void* data, zwlr_screencopy_frame_v1*) { EndCapture(static_cast<Output*>(data)); }
void OnDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}

const zwlr_screencopy_frame_v1_listener kFrameListener = {OnShmBuffer, OnFlags, OnReady, OnFailed,
                                                          OnDamage, OnDmabuf, OnBufferDone};

// Starts a capture of every output that has neither matched nor one in flight.
void Capture() {
    for (Output* o : g_outputs) {
        if (o->matchedMs >= 0 || o->frame) continue;
        o->frame = zwlr_screencopy_manager_v1_capture_output(g_screencopy, 0, o->output);
        zwlr_screencopy_frame_v1_add_listener(o->frame, &kFrameListener, o);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> pictures;
    double timeoutMs = 10000;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--timeout" && i + 1 < argc) {
            timeoutMs = std::atof(argv[++i]);
        } else if (arg == "--expect" && i + 1 < argc) {
            const std::string expect = argv[++i];
            const size_t equals = expect.find('=');
            if (equals == std::string::npos) return Fail("--expect wants WxH=PICTURE");
            pictures[expect.substr(0, equals)] = expect.substr(equals + 1);
        } else {
            return Fail("usage: wayland-startup-watch [--timeout MS] --expect WxH=PICTURE... -- PROGRAM [ARGS]");
        }
    }
    if (i >= argc) return Fail("no program to start");

    wl_display* display = wl_display_connect(nullptr);
    if (!display) return Fail("no Wayland compositor to connect to");
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (!g_screencopy || !g_shm) return Fail("the compositor offers no zwlr_screencopy_manager_v1 or wl_shm");
    if (g_outputs.empty()) return Fail("the compositor has no outputs");
    std::map<std::string, std::vector<uint32_t>> loaded;
    for (Output* o : g_outputs) {
        const std::string size = std::to_string(o->width) + "x" + std::to_string(o->height);
        auto picture = pictures.find(size);
        if (picture == pictures.end()) return Fail("no --expect for an output of " + size);
        auto found = loaded.find(size);
        if (found == loaded.end()) {
            std::string error;
            std::vector<uint32_t> pixels;
            if (!bench::LoadPicture(picture->second, o->width, o->height, &pixels, &error)) return Fail(error);
            found = loaded.emplace(size, std::move(pixels)).first;
        }
        o->expected = &found->second;
    }

    g_startMs = bench::NowMs();
    const pid_t child =
        bench::StartProgram(argv + i, wl_display_get_fd(display), false, "wayland-startup-watch");
    if (child < 0) return 1;

    const char* problem = nullptr;
    for (;;) {
        bool all = true;
        for (Output* o : g_outputs) all = all && o->matchedMs >= 0;
        if (all) break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            problem = "the program ended before every output showed its picture";
            break;
        }
        if (bench::NowMs() - g_startMs > timeoutMs) {
            problem = "the pictures did not come in time";
            break;
        }
        Capture();
        wl_display_flush(display);
        pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
        if (poll(&fd, 1, 10) > 0 && wl_display_dispatch(display) < 0) {
            problem = "the compositor closed the connection";
            break;
        }
        wl_display_dispatch_pending(display);
    }

    const long peakRssKb = bench::PeakRssKb(child);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    if (problem) {
        for (Output* o : g_outputs) {
            std::fprintf(stderr, "wayland-startup-watch: output %dx%d: %s after %ld captures\n", o->width,
                         o->height, o->matchedMs >= 0 ? "matched" : "never matched", o->captures);
        }
        return Fail(problem);
    }
    double latest = 0;
    for (Output* o : g_outputs) latest = o->matchedMs > latest ? o->matchedMs : latest;
    std::printf("ms=%.1f rss_kb=%ld\n", latest, peakRssKb);
    return 0;
}
