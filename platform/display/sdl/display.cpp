// SPDX-License-Identifier: MIT
// The SDL2 display. On X11 each shown window is a borderless override-
// redirect window at its monitor's exact rectangle whose pixels are the SDL
// window surface (XShm, no scaling). Elsewhere (Wayland, KMSDRM) it is a
// desktop-fullscreen window on its monitor with a streaming texture,
// sampled nearest. Input comes from SDL_WaitEvent (with a limit while a window timer runs): no
// polling.
//
// Built as the module quorvel-display-sdl.so (module.h): what it needs of
// the program comes through g_host.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "display/display.h"
#include "display/sdl/module.h"
#include "display/sdl/wayland_loss.h"
#include "display/sdl/xlib_errors.h"
#include "display/session.h"

namespace quorvel::platform {

namespace {

// The program's side, given at load time.
const SdlModuleHost* g_host = nullptr;

class SdlWindow : public DisplayWindow {
public:
    SdlWindow(std::map<Uint32, HWND>& ids, SDL_Window* window) : ids(ids), window(window) {}
    ~SdlWindow() override {
        ids.erase(SDL_GetWindowID(window));
        if (texture) {
            SDL_DestroyTexture(texture);
        }
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        SDL_DestroyWindow(window);
        SDL_FreeSurface(own);
    }

    // X11: paints straight into the window surface when it is 32-bit xRGB,
    // else into a buffer of ours that Present converts.
    bool UseWindowSurface(int width, int height) {
        SDL_Surface* screen = SDL_GetWindowSurface(window);
        if (!screen) {
            std::fprintf(stderr,
                         "quorvel: cannot draw into the window (%s); the X display needs a depth "
                         "of 16 bits or more\n",
                         SDL_GetError());
            return false;
        }
        if (screen->w != width || screen->h != height) {
            std::fprintf(stderr, "quorvel: the window is %dx%d pixels instead of %dx%d\n",
                         screen->w, screen->h, width, height);
        }
        if (screen->format->format == SDL_PIXELFORMAT_RGB888 ||
            screen->format->format == SDL_PIXELFORMAT_ARGB8888) {
            SetPixels(static_cast<uint8_t*>(screen->pixels), screen->w, screen->h, screen->pitch);
            return true;
        }
        return UseOwnBuffer(width, height);
    }

    // Wayland/KMSDRM: a streaming texture drawn over the renderer's whole
    // output, sampled nearest. It has the window's size, which is the
    // output's unless the output is scaled (then WarnIfScaled speaks).
    bool UseRenderer(int width, int height) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) {
            std::fprintf(stderr, "quorvel: cannot draw into the window: %s\n", SDL_GetError());
            return false;
        }
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
        if (!texture) {
            std::fprintf(stderr, "quorvel: cannot make the window's texture: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        return UseOwnBuffer(width, height);
    }

    Surface* Pixels() override { return &surface; }

    // The size of the window on the screen in device pixels.
    void PixelSize(int& width, int& height) {
        if (renderer) {
            SDL_GetRendererOutputSize(renderer, &width, &height);
        } else {
            SDL_GetWindowSizeInPixels(window, &width, &height);
        }
    }

    void Present(const RECT& area, const uint32_t*) override {
        SDL_Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
        if (texture) {
            const uint8_t* start = surface.pixels + static_cast<size_t>(rect.y) * surface.stride +
                                   static_cast<size_t>(rect.x) * 4;
            SDL_UpdateTexture(texture, &rect, start, surface.stride);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            return;
        }
        if (own) {
            SDL_Surface* screen = SDL_GetWindowSurface(window);
            if (screen) {
                SDL_Rect target = rect;
                SDL_BlitSurface(own, &rect, screen, &target);
            }
        }
        SDL_UpdateWindowSurfaceRects(window, &rect, 1);
    }

    void Raise() override {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }

private:
    bool UseOwnBuffer(int width, int height) {
        own = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        if (!own) {
            std::fprintf(stderr, "quorvel: out of memory for a %dx%d window\n", width, height);
            return false;
        }
        SetPixels(static_cast<uint8_t*>(own->pixels), width, height, own->pitch);
        return true;
    }

    void SetPixels(uint8_t* pixels, int width, int height, int pitch) {
        surface.pixels = pixels;
        surface.width = width;
        surface.height = height;
        surface.stride = pitch;
        surface.format = PixelFormat::BGRx8888;
    }

    std::map<Uint32, HWND>& ids;
    SDL_Window* window;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Surface* own = nullptr;
    Surface surface{};
};

class SdlDisplay : public Display {
public:
    SdlDisplay() : x11(std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {}
    ~SdlDisplay() override {
        SDL_Quit();
        std::signal(SIGHUP, SIG_DFL);
    }

    std::vector<MonitorArea> Monitors() override {
        std::vector<MonitorArea> result;
        SDL_Rect primary{0, 0, 0, 0};
        int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(i, &bounds) != 0) {
                continue;
            }
            if (result.empty()) {
                primary = bounds;
            }
            int x = bounds.x - primary.x;
            int y = bounds.y - primary.y;
            result.push_back(MonitorArea{RECT{x, y, x + bounds.w, y + bounds.h}, result.empty()});
        }
        return result;
    }

    int BitsPerPixel() override { return 32; }

    void KeepAwake(bool awake) override {
        if (awake) {
            SDL_DisableScreenSaver();
        } else {
            SDL_EnableScreenSaver();
        }
    }

    std::unique_ptr<DisplayWindow> ShowWindow(HWND hwnd, const RECT& rect, const char* title,
                                              bool topmost) override {
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        SDL_Rect origin = PrimaryOrigin();
        int display = DisplayAt(rect);
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
        if (topmost) {
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        }
        int x = rect.left + origin.x;
        int y = rect.top + origin.y;
        if (!x11) {
            // Without ALLOW_HIGHDPI, SDL on Wayland hands the compositor a
            // buffer in logical pixels, which a scaled output enlarges
            // silently: the renderer's size would then match the window's
            // and WarnIfScaled could never see the scaling.
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI;
            x = SDL_WINDOWPOS_UNDEFINED_DISPLAY(display < 0 ? 0 : display);
            y = x;
        }
        SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags);
        if (!window) {
            std::fprintf(stderr, "quorvel: cannot open a window: %s\n", SDL_GetError());
            Abandon();
        }
        auto result = std::make_unique<SdlWindow>(ids, window);
        ids[SDL_GetWindowID(window)] = hwnd;
        if (display >= 0 && SDL_GetWindowDisplayIndex(window) != display) {
            std::fprintf(stderr, "quorvel: a window meant for monitor %d landed on monitor %d\n",
                         display, SDL_GetWindowDisplayIndex(window));
        }
        bool ready =
            x11 ? result->UseWindowSurface(width, height) : result->UseRenderer(width, height);
        if (!ready) {
            Abandon();
        }
        WarnIfScaled(*result, width, height);
        return result;
    }

    // Blocks in SDL_WaitEvent (SDL_WaitEventTimeout with a limit), then
    // takes every event already queued.
    bool WaitForInput(std::vector<DisplayEvent>& events, int timeoutMs) override {
        SDL_Event event;
        if (timeoutMs >= 0 && !SDL_WaitEventTimeout(&event, timeoutMs)) {
            return true;
        }
        if (timeoutMs < 0 && !SDL_WaitEvent(&event)) {
            std::fprintf(stderr, "quorvel: lost the display: %s\n", SDL_GetError());
            events.push_back(
                DisplayEvent{DisplayEvent::Kind::Quit, nullptr, 0, {0, 0}, {0, 0, 0, 0}});
            return true;
        }
        do {
            Translate(event, events);
        } while (SDL_PollEvent(&event));
        return true;
    }

private:
    // A window that cannot be shown could never get the Esc or the click
    // that ends the program: stop now (the reason is on stderr already)
    // rather than wait for input that cannot come.
    [[noreturn]] void Abandon() { g_host->endProcess(nullptr, 1); }

    SDL_Rect PrimaryOrigin() {
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_GetDisplayBounds(0, &bounds);
        return bounds;
    }

    // The monitor whose Windows rectangle is `rect`, or -1.
    int DisplayAt(const RECT& rect) {
        std::vector<MonitorArea> monitors = Monitors();
        for (size_t i = 0; i < monitors.size(); ++i) {
            if (monitors[i].rect.left == rect.left && monitors[i].rect.top == rect.top) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // A scaled output (HiDPI, a Wayland scale above 1) blurs one-pixel lines.
    void WarnIfScaled(SdlWindow& window, int width, int height) {
        int pixelWidth = width;
        int pixelHeight = height;
        window.PixelSize(pixelWidth, pixelHeight);
        if ((pixelWidth != width || pixelHeight != height) && !warnedScale) {
            warnedScale = true;
            std::fprintf(stderr,
                         "quorvel: the screen scales this %dx%d window to %dx%d pixels, so lines "
                         "will be blurred; set the output's scale to 1 for a sharp pattern\n",
                         width, height, pixelWidth, pixelHeight);
        }
    }

    HWND WindowOf(Uint32 id) {
        auto found = ids.find(id);
        return found == ids.end() ? nullptr : found->second;
    }

    void Translate(const SDL_Event& event, std::vector<DisplayEvent>& events) {
        switch (event.type) {
        case SDL_QUIT:
            // SDL's Wayland driver reports a lost compositor as a quit.
            if (!ids.empty() && WaylandConnectionLost(SDL_GetWindowFromID(ids.begin()->first))) {
                g_host->loseConnection("the Wayland compositor");
            }
            events.push_back(
                DisplayEvent{DisplayEvent::Kind::Quit, nullptr, 0, {0, 0}, {0, 0, 0, 0}});
            break;
        case SDL_KEYDOWN:
            if (HWND hwnd = WindowOf(event.key.windowID)) {
                if (int key = g_host->virtualKeyOfName(SDL_GetKeyName(event.key.keysym.sym))) {
                    events.push_back(DisplayEvent{DisplayEvent::Kind::Key,
                                                  hwnd,
                                                  key,
                                                  {0, 0},
                                                  {0, 0, 0, 0},
                                                  (event.key.keysym.mod & KMOD_ALT) != 0});
                }
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                if (HWND hwnd = WindowOf(event.button.windowID)) {
                    events.push_back(DisplayEvent{DisplayEvent::Kind::Click,
                                                  hwnd,
                                                  0,
                                                  {event.button.x, event.button.y},
                                                  {0, 0, 0, 0}});
                }
            }
            break;
        case SDL_DISPLAYEVENT:
            // A monitor came, went or turned; Monitors() reads SDL's new list.
            events.push_back(
                DisplayEvent{DisplayEvent::Kind::DisplayChange, nullptr, 0, {0, 0}, {0, 0, 0, 0}});
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                if (HWND hwnd = WindowOf(event.window.windowID)) {
                    // The whole window: an empty area.
                    events.push_back(
                        DisplayEvent{DisplayEvent::Kind::Expose, hwnd, 0, {0, 0}, {0, 0, 0, 0}});
                }
            }
            break;
        default: break;
        }
    }

    bool x11;
    bool warnedScale = false;
    std::map<Uint32, HWND> ids;
};

// Xlib's handler for a lost connection: its default calls exit(), whose
// destructors then wait forever on the dead connection.
int ConnectionLost(void*) {
    g_host->loseConnection("the X server");
    return 0;  // not reached: loseConnection ends the process
}

// SIGHUP ends the program as SIGTERM does: SDL's own SIGTERM handler turns
// it into SDL_QUIT.
void EndOnHangUp(int) {
    kill(getpid(), SIGTERM);
}

// Why SDL could not start the session's driver; `said` is what the
// libraries printed meanwhile.
std::string WhySdlFailed(const DisplaySession& session, const std::string& said) {
    std::string error = said.empty() ? SDL_GetError() : said;
    switch (session.kind) {
    case DisplaySession::Kind::X11: return g_host->whyX11Failed(session.shown, said);
    case DisplaySession::Kind::Wayland: return g_host->whyWaylandFailed(session.shown, error);
    case DisplaySession::Kind::Console: return g_host->whyConsoleFailed(error);
    default: return error;
    }
}

// Installs ConnectionLost in the libX11 that SDL loaded.
void HandleConnectionLoss() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) {
        return;
    }
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setHandler) {
        setHandler(ConnectionLost);
    }
    dlclose(xlib);
}

// Initialises SDL's video only, with the hints that keep windows 1:1,
// unscaled and on screen when focus moves between them.
std::unique_ptr<Display> MakeDisplay() {
    const DisplaySession& session = *g_host->session;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // The windows are borderless and need no decorations: on Wayland, SDL
    // then never loads libdecor, whose plugin loader speaks on stderr when
    // its plugins are not installed.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // Only the session's driver, for which the instance lock was taken.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, session.sdlDriver.c_str(), SDL_HINT_OVERRIDE);
    IgnoreStaleWindowErrors();
    std::string why;
    std::string said;
    if (!g_host->callCatchingStderr([] { return SDL_Init(SDL_INIT_VIDEO) == 0; }, said)) {
        why = WhySdlFailed(session, said);
    }
    if (!why.empty()) {
        std::fprintf(stderr, "quorvel: cannot open %s: %s\n", session.title.c_str(), why.c_str());
        return nullptr;
    }
    // Drivers that show nothing to anyone: the pattern would run unseen and
    // never get its Esc.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        std::fprintf(stderr,
                     "quorvel: cannot show the pattern through %s: it shows nothing on "
                     "any screen\n",
                     session.title.c_str());
        SDL_Quit();
        return nullptr;
    }
    // A write to a closed X connection must come back as an error, not kill
    // the process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction hangUp {};
    hangUp.sa_handler = EndOnHangUp;
    sigemptyset(&hangUp.sa_mask);
    hangUp.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &hangUp, nullptr);
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        HandleConnectionLoss();
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        std::fprintf(stderr, "quorvel: the display reports no monitors\n");
        SDL_Quit();
        return nullptr;
    }
    // SDL has no window pixels for palette (8-bit) screens.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) < 15) {
        std::fprintf(stderr,
                     "quorvel: cannot show the pattern on a screen of this pixel format (%s); "
                     "it needs a depth of 16 bits or more\n",
                     SDL_GetPixelFormatName(mode.format));
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlDisplay>();
}

}  // namespace

}  // namespace quorvel::platform

// The module's entry point (module.h).
extern "C" __attribute__((visibility("default"))) quorvel::platform::Display* QuorvelMakeSdlDisplay(
    const quorvel::platform::SdlModuleHost* host) {
    using namespace quorvel::platform;
    if (!host || host->version != kSdlModuleVersion) {
        std::fprintf(stderr, "quorvel: the SDL display module is not this program's version\n");
        return nullptr;
    }
    g_host = host;
    return MakeDisplay().release();
}
