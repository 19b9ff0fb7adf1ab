// SPDX-License-Identifier: MIT
// The Wayland display: the connection, its globals and the event loop. Each
// shown window is a full-screen xdg_toplevel on its output (window.cpp)
// whose pixels are wl_shm buffers (buffers.cpp); outputs make the monitors
// (outputs.cpp) and the seat brings keys and clicks (input.cpp). Sizes are
// device pixels. Input waits in poll() on the connection and on the quit
// signals' pipe: no timers, no wake-ups while idle.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/quit_signals.h"
#include "display/session.h"
#include "display/shared.h"
#include "display/wayland/internal.h"

namespace quorvel::platform {

namespace wayland {

void Connection::CheckConnection() {
    int error = wl_display_get_error(display);
    if (error == 0) {
        return;
    }
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        char line[256];
        std::snprintf(line, sizeof(line),
                      "quorvel: the Wayland compositor ended the connection: error %u on %s\n",
                      code, interface ? interface->name : "the display");
        EndAtOnce(line);
    }
    LoseConnection("the Wayland compositor");
}

void Connection::Flush() {
    while (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) {
            CheckConnection();
            LoseConnection("the Wayland compositor");
        }
        pollfd fd{wl_display_get_fd(display), POLLOUT, 0};
        poll(&fd, 1, -1);
    }
}

void Connection::DispatchReleases() {
    Flush();
    if (wl_display_dispatch_queue(display, releases) < 0) {
        CheckConnection();
        LoseConnection("the Wayland compositor");
    }
}

Output* Connection::OutputNamed(uint32_t name) {
    for (auto& output : outputs) {
        if (output->name == name) {
            return output.get();
        }
    }
    return nullptr;
}

WaylandWindow* Connection::WindowOf(wl_surface* surface) {
    auto found = windows.find(surface);
    return found == windows.end() ? nullptr : found->second;
}

namespace {

void ShellPing(void*, xdg_wm_base* shell, uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}

const xdg_wm_base_listener kShellListener = {ShellPing};

void GlobalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
    auto* c = static_cast<Connection*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
        c->compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c->shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        c->shell = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(c->shell, &kShellListener, c);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat) {
        AddSeat(*c, registry, name, version);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        AddOutput(*c, registry, name, version);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        c->viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        c->fractionalScale = Bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        c->xdgOutputs = Bind<zxdg_output_manager_v1>(registry, name,
                                                     &zxdg_output_manager_v1_interface, version, 3);
        WatchXdgOutputs(*c);
    } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
        c->idleInhibit = Bind<zwp_idle_inhibit_manager_v1>(
            registry, name, &zwp_idle_inhibit_manager_v1_interface, version, 1);
    }
}

// An output that went away; the others are laid out anew.
void GlobalRemoved(void* data, wl_registry*, uint32_t name) {
    RemoveOutput(*static_cast<Connection*>(data), name);
}

const wl_registry_listener kRegistryListener = {GlobalAdded, GlobalRemoved};

template <typename T>
void DestroyIf(T*& object, void (*destroy)(T*)) {
    if (object) {
        destroy(object);
        object = nullptr;
    }
}

// Milliseconds on a clock that never jumps.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class WaylandDisplay : public Display {
public:
    WaylandDisplay(std::shared_ptr<Connection> connection, int wakeRead)
        : connection(std::move(connection)), wakeRead(wakeRead) {
        monitors = ReadMonitors(*this->connection, outputNames, outputScales);
    }

    // Takes the windows' objects down with the connection; windows destroyed
    // later only free their memory.
    ~WaylandDisplay() override {
        Connection& c = *connection;
        while (!c.windows.empty()) {
            c.windows.begin()->second->Detach();
        }
        DestroyOutputs(c);
        DestroyInput(c);
        DestroyIf(c.idleInhibit, zwp_idle_inhibit_manager_v1_destroy);
        DestroyIf(c.xdgOutputs, zxdg_output_manager_v1_destroy);
        DestroyIf(c.fractionalScale, wp_fractional_scale_manager_v1_destroy);
        DestroyIf(c.viewporter, wp_viewporter_destroy);
        DestroyIf(c.shell, xdg_wm_base_destroy);
        DestroyIf(c.shm, wl_shm_destroy);
        DestroyIf(c.compositor, wl_compositor_destroy);
        wl_registry_destroy(c.registry);
        wl_event_queue_destroy(c.releases);
        wl_display_disconnect(c.display);
        c.display = nullptr;
        ReleaseQuitSignals(wakeRead);
    }

    std::vector<MonitorArea> Monitors() override { return monitors; }

    int BitsPerPixel() override { return 32; }

    void KeepAwake(bool awake) override {
        connection->keepAwake = awake;
        for (auto& entry : connection->windows) {
            entry.second->KeepAwake(awake);
        }
        connection->Flush();
    }

    // A full-screen toplevel on the output whose monitor is `rect` (else the
    // one that holds its centre, else the first).
    std::unique_ptr<DisplayWindow> ShowWindow(HWND hwnd, const RECT& rect, const char* title,
                                              bool) override {
        size_t chosen = 0;
        const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        bool exact = false;
        for (size_t i = 0; i < monitors.size() && !exact; ++i) {
            if (SameRect(monitors[i].rect, rect)) {
                chosen = i;
                exact = true;
            } else if (centre.x >= monitors[i].rect.left && centre.x < monitors[i].rect.right &&
                       centre.y >= monitors[i].rect.top && centre.y < monitors[i].rect.bottom) {
                chosen = i;
            }
        }
        const uint32_t output = chosen < outputNames.size() ? outputNames[chosen] : 0;
        auto window = std::make_unique<WaylandWindow>(connection, hwnd, output, rect);
        if (!window->Open(title)) {
            std::fprintf(stderr, "quorvel: cannot make the pixels of a %ldx%ld window: %s\n",
                         static_cast<long>(rect.right - rect.left),
                         static_cast<long>(rect.bottom - rect.top), std::strerror(errno));
            return nullptr;
        }
        return window;
    }

    // Handles every event already read; when none made input, sleeps in
    // poll() until the compositor or a signal says something, or until
    // `timeoutMs` passed (-1: no limit).
    bool WaitForInput(std::vector<DisplayEvent>& events, int timeoutMs) override {
        Connection& c = *connection;
        const long long deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
        for (;;) {
            if (wl_display_dispatch_pending(c.display) < 0) {
                c.CheckConnection();
            }
            if (c.outputsChanged) {
                c.outputsChanged = false;
                FollowOutputs();
            }
            if (QuitSignalled(wakeRead)) {
                c.events.push_back(MakeEvent(DisplayEvent::Kind::Quit, nullptr));
            }
            if (!c.events.empty()) {
                events.insert(events.end(), c.events.begin(), c.events.end());
                c.events.clear();
                return true;
            }
            while (wl_display_prepare_read(c.display) != 0) {
                if (wl_display_dispatch_pending(c.display) < 0) {
                    c.CheckConnection();
                }
            }
            if (!c.events.empty() || c.outputsChanged) {
                // What was just handled made input or changed the outputs.
                wl_display_cancel_read(c.display);
                continue;
            }
            c.Flush();
            const int wait =
                deadline < 0 ? -1 : static_cast<int>(std::max(0LL, deadline - NowMs()));
            pollfd fds[2] = {{wl_display_get_fd(c.display), POLLIN, 0}, {wakeRead, POLLIN, 0}};
            const int ready = poll(fds, 2, wait);
            if (ready < 0 && errno != EINTR) {
                wl_display_cancel_read(c.display);
                std::fprintf(stderr, "quorvel: cannot wait for input: %s\n", std::strerror(errno));
                events.push_back(MakeEvent(DisplayEvent::Kind::Quit, nullptr));
                return true;
            }
            if (ready > 0 && fds[0].revents) {
                if (wl_display_read_events(c.display) < 0) {
                    c.CheckConnection();
                    LoseConnection("the Wayland compositor");
                }
            } else {
                wl_display_cancel_read(c.display);
                if (ready == 0) {
                    return true;  // the time is up, with no input
                }
            }
        }
    }

private:
    // Reads the outputs again after the compositor added, removed or
    // changed one; a shown window whose place is now another output's
    // monitor moves to that output (the program keeps a window whose
    // rectangle stays, such as the primary's when the first output goes),
    // shown windows take their output's new scale, and a new layout is
    // reported for the program to follow.
    void FollowOutputs() {
        std::vector<uint32_t> names;
        std::vector<int> scales;
        std::vector<MonitorArea> now = ReadMonitors(*connection, names, scales);
        if (now.empty()) {
            // The last output went (a monitor unplugged, a laptop's lid
            // closed): the windows stay as they are until one comes back.
            return;
        }
        if (SameMonitors(now, monitors) && names == outputNames && scales == outputScales) {
            return;
        }
        monitors = std::move(now);
        outputNames = std::move(names);
        outputScales = std::move(scales);
        for (auto& entry : connection->windows) {
            WaylandWindow& window = *entry.second;
            for (size_t i = 0; i < monitors.size(); ++i) {
                if (SameRect(monitors[i].rect, window.Rect())) {
                    window.MoveToOutput(outputNames[i]);
                    break;
                }
            }
            window.Rescale();
        }
        connection->events.push_back(MakeEvent(DisplayEvent::Kind::DisplayChange, nullptr));
    }

    std::shared_ptr<Connection> connection;
    int wakeRead;
    std::vector<MonitorArea> monitors;
    std::vector<uint32_t> outputNames;  // the output of each monitor
    std::vector<int> outputScales;
};

// What the compositor lacks for a full-screen window, or null.
const char* Missing(const Connection& c) {
    if (!c.compositor) {
        return "wl_compositor version 4";
    }
    if (!c.shm) {
        return "wl_shm";
    }
    if (!c.shell) {
        return "xdg_wm_base (xdg-shell)";
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Display> MakeDisplay() {
    DisplaySession session = CurrentDisplaySession();
    wl_display* display = ConnectCapturingStderr(session, wl_display_connect, WhyWaylandFailed);
    if (!display) {
        return nullptr;
    }
    auto connection = std::make_shared<Connection>();
    connection->display = display;
    connection->releases = wl_display_create_queue(display);
    connection->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    connection->registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry, &kRegistryListener, connection.get());
    // The globals, then what they say at once: outputs, the seat.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        connection->CheckConnection();
        LoseConnection("the Wayland compositor");
    }
    const char* missing = Missing(*connection);
    std::string problem = missing ? std::string("the compositor has no ") + missing : "";
    if (problem.empty()) {
        bool anyOutput = false;
        for (const auto& output : connection->outputs) {
            anyOutput = anyOutput || (output->ready && output->Width() > 0);
        }
        if (!anyOutput) {
            problem = "the compositor reports no outputs";
        }
    }
    int wakeRead = problem.empty() ? CatchQuitSignals() : -1;
    if (problem.empty() && wakeRead < 0) {
        problem = std::string("cannot wait for input: ") + std::strerror(errno);
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "quorvel: cannot show the pattern on %s: %s\n", session.title.c_str(),
                     problem.c_str());
        // The connection goes with the process: the display object that
        // would close it in order is not made.
        wl_event_queue_destroy(connection->releases);
        wl_display_disconnect(display);
        connection->display = nullptr;
        return nullptr;
    }
    // A file-size limit (ulimit -f) applies to the memfd of a window's
    // pixels too: it must come back as EFBIG from the reservation, not end
    // the process with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    connection->outputsChanged = false;
    return std::make_unique<WaylandDisplay>(connection, wakeRead);
}

}  // namespace wayland

}  // namespace quorvel::platform
