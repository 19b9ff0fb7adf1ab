// SPDX-License-Identifier: MIT
// The compositor's outputs and the monitors they make: each wl_output's
// mode, transform and scale, and xdg-output's place and logical size, which
// wl_output leaves out (wlroots sends every output at 0,0) or rounds (a
// fractional scale).
#include <algorithm>

#include "display/wayland/internal.h"

namespace quorvel::platform::wayland {

namespace {

// The position counts only while the output has no xdg_output. Once one exists, XdgOutputPosition
// owns x and y, and a later geometry event must not put wl_output's position back.
void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
    auto* output = static_cast<Output*>(data);
    if (!output->xdgOutput) {
        output->x = x;
        output->y = y;
    }
    output->transform = transform;
}

// One event can carry both flags, so the preferred and the current mode are tested separately.
// ReadMonitors takes the preferred mode only for the monitor's native size.
void OutputMode(void* data, wl_output* wlOutput, uint32_t flags, int32_t width, int32_t height,
                int32_t) {
    auto* output = static_cast<Output*>(data);
    if (flags & WL_OUTPUT_MODE_PREFERRED) {
        output->preferredWidth = width;
        output->preferredHeight = height;
    }
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output->modeWidth = width;
        output->modeHeight = height;
        // A version 1 wl_output never sends `done`, so its current mode has to mark the output
        // ready; otherwise ReadMonitors would skip it for good.
        if (wl_output_get_version(wlOutput) < WL_OUTPUT_DONE_SINCE_VERSION) {
            output->ready = true;
            output->connection->outputsChanged = true;
        }
    }
}

// Ends a batch of events: only now do the mode, scale and place belong together. `ready` stays set
// afterwards, and later batches just raise outputsChanged again.
void OutputDone(void* data, wl_output*) {
    auto* output = static_cast<Output*>(data);
    output->ready = true;
    output->connection->outputsChanged = true;
}

void OutputScale(void* data, wl_output*, int32_t factor) {
    // ReadMonitors divides by the scale, so a factor of zero or less becomes 1.
    static_cast<Output*>(data)->scale = factor > 0 ? factor : 1;
}

// Members are set by name on a zeroed struct, so newer protocol headers that add events to the
// listener still compile and leave those entries null.
wl_output_listener MakeOutputListener() {
    wl_output_listener listener{};
    listener.geometry = OutputGeometry;
    listener.mode = OutputMode;
    listener.done = OutputDone;
    listener.scale = OutputScale;
    return listener;
}
const wl_output_listener kOutputListener = MakeOutputListener();

void XdgOutputPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* output = static_cast<Output*>(data);
    output->x = x;
    output->y = y;
}

void XdgOutputSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* output = static_cast<Output*>(data);
    output->logicalWidth = width;
    output->logicalHeight = height;
}

// Before version 3 xdg-output has its own `done`.
void XdgOutputDone(void* data, zxdg_output_v1* xdgOutput) {
    // From version 3 on, wl_output's own `done` ends the batch for both objects. The null is
    // harmless because OutputDone ignores that parameter.
    if (zxdg_output_v1_get_version(xdgOutput) < 3) {
        OutputDone(data, nullptr);
    }
}

// Takes the name and description events, which are not used; libwayland aborts on an event whose
// listener entry is null.
void XdgOutputText(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {XdgOutputPosition, XdgOutputSize, XdgOutputDone,
                                                    XdgOutputText, XdgOutputText};

// The xdg_output goes before the wl_output it was made from. Release, which tells the compositor,
// exists only from version 3; older objects are just destroyed on this side. The pointers are not
// cleared, so callers drop the Output right after.
void DestroyOutputObjects(Output& output) {
    if (output.xdgOutput) {
        zxdg_output_v1_destroy(output.xdgOutput);
    }
    if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(output.output);
    } else {
        wl_output_destroy(output.output);
    }
}

}  // namespace

// The listeners keep a raw pointer to the Output, which stays valid as c.outputs grows because
// each one is allocated on its own.
void AddOutput(Connection& c, wl_registry* registry, uint32_t name, uint32_t version) {
    auto output = std::make_unique<Output>();
    output->connection = &c;
    output->name = name;
    output->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 3);
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    c.outputs.push_back(std::move(output));
    WatchXdgOutputs(c);
}

// Outputs and the xdg-output manager may be announced in either order: without the manager this
// does nothing, and a call after it is bound catches up. Outputs already watched are skipped, so
// repeated calls are harmless.
void WatchXdgOutputs(Connection& c) {
    if (!c.xdgOutputs) {
        return;
    }
    for (auto& output : c.outputs) {
        if (!output->xdgOutput) {
            output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(c.xdgOutputs, output->output);
            zxdg_output_v1_add_listener(output->xdgOutput, &kXdgOutputListener, output.get());
        }
    }
}

bool RemoveOutput(Connection& c, uint32_t name) {
    for (auto i = c.outputs.begin(); i != c.outputs.end(); ++i) {
        if ((*i)->name == name) {
            // Windows list the outputs they are on by raw wl_output pointer, so they forget this
            // one before it is destroyed.
            for (auto& entry : c.windows) {
                entry.second->ForgetOutput((*i)->output);
            }
            DestroyOutputObjects(**i);
            c.outputs.erase(i);
            c.outputsChanged = true;
            return true;
        }
    }
    return false;
}

void DestroyOutputs(Connection& c) {
    for (auto& output : c.outputs) {
        DestroyOutputObjects(*output);
    }
    c.outputs.clear();
}

// Without xdg-output, outputs that all claim one place (wl_output's position
// is often left at 0,0) stand in a row, in order.
std::vector<MonitorArea> ReadMonitors(const Connection& c, std::vector<uint32_t>& names,
                                      std::vector<int>& scales) {
    // `places`, `shown`, `names` and `scales` get one entry per usable output, in the same order,
    // so one index fits all four.
    std::vector<OutputPlace> places;
    std::vector<const Output*> shown;
    names.clear();
    scales.clear();
    for (const auto& output : c.outputs) {
        if (!output->ready || output->Width() <= 0 || output->Height() <= 0) {
            continue;
        }
        const int width = output->Width();
        const int height = output->Height();
        const int scale = output->scale;
        // Without a logical size, the mode is divided by the integer scale: 3840 wide at scale 2
        // gives 1920. At a fractional 1.5, where wl_output says 2, a 2560 wide output would come
        // out as 1280, while xdg-output reports about 1707.
        const int logicalWidth = output->logicalWidth > 0 ? output->logicalWidth : width / scale;
        const int logicalHeight =
            output->logicalHeight > 0 ? output->logicalHeight : height / scale;
        places.push_back(OutputPlace{
            RECT{output->x, output->y, output->x + logicalWidth, output->y + logicalHeight}, width,
            height});
        shown.push_back(output.get());
        names.push_back(output->name);
        scales.push_back(scale);
    }
    // places[0] is read only inside the lambda, which does not run when the list is empty.
    const bool onePlace = std::all_of(places.begin(), places.end(), [&](const OutputPlace& p) {
        return p.logical.left == places[0].logical.left && p.logical.top == places[0].logical.top;
    });
    // Outputs 1920 and 1280 wide, both at 0,0, get left edges 0 and 1920. With xdg-output the
    // reported places are kept, even when they coincide.
    if (places.size() > 1 && onePlace && !c.xdgOutputs) {
        int left = 0;
        for (OutputPlace& place : places) {
            const int width = place.logical.right - place.logical.left;
            place.logical = RECT{left, 0, left + width, place.logical.bottom - place.logical.top};
            left += width;
        }
    }
    std::vector<MonitorArea> monitors;
    for (const RECT& rect : LayOutOutputs(places)) {
        // The count of monitors made so far is the index into `shown`, which relies on
        // LayOutOutputs returning its rectangles in the order of `places`.
        const Output& output = *shown[monitors.size()];
        MonitorArea monitor{rect, monitors.empty()};
        // This gets the logical size as reported, zero if none came, not the fallback computed
        // above. preferred120 comes from a window's PreferredScale, which raises outputsChanged so
        // that the monitors are read again.
        monitor.scale = OutputScaleOf(output.Width(), output.Height(), output.logicalWidth,
                                      output.logicalHeight, output.scale, output.preferred120);
        // The preferred mode as the monitor shows it: turned with the output.
        const bool turned = output.transform & 1;
        // Odd wl_output transforms are the quarter turns, flipped or not, so a preferred 1920x1080
        // with transform 1 or 3 becomes 1080x1920.
        monitor.nativeWidth = turned ? output.preferredHeight : output.preferredWidth;
        monitor.nativeHeight = turned ? output.preferredWidth : output.preferredHeight;
        monitors.push_back(monitor);
    }
    return monitors;
}

}  // namespace quorvel::platform::wayland
