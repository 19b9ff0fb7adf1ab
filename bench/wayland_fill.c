// SPDX-License-Identifier: MIT
/* wayland-fill: the floor of the Wayland start-up benchmark, the least a
 * Wayland client can do to cover every output: one fullscreen xdg_toplevel
 * per wl_output, each given one wl_shm buffer of the output's device size
 * (buffer scale = the output's integer scale) filled once with one colour.
 * Prints "filled N outputs" on stdout when every buffer is committed, then
 * waits for the compositor (or a signal) to end it.
 *
 * usage: wayland-fill [RRGGBB]   (default 204060) */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

// Outputs announced after the sixteenth are skipped. The array is fixed, so the element addresses
// handed to the listeners as `data` stay valid for the whole run.
enum { kMaxOutputs = 16 };

// One output's state, filled in stages: OnGlobal binds the output, its events bring mode and
// scale, main creates the surface and its roles, and the configure events supply the size from
// which the buffer is made.
struct Output {
    struct wl_output *output;
    int32_t modeWidth, modeHeight, scale;
    struct wl_surface *surface;
    struct xdg_surface *xdgSurface;
    struct xdg_toplevel *toplevel;
    // In logical units; 0 means the compositor leaves the size to the client.
    int32_t configuredWidth, configuredHeight;
    struct wl_buffer *buffer;
    // The size in device pixels of the buffer last committed, compared with the next configure to
    // tell whether a new one is needed.
    int32_t bufferWidth, bufferHeight;
    int filled;
};

static struct wl_compositor *g_compositor;
static struct wl_shm *g_shm;
static struct xdg_wm_base *g_wmBase;
static struct Output g_outputs[kMaxOutputs];
static int g_outputCount;
static uint32_t g_colour = 0xff204060;

/* The current mode: the output's size in device pixels. */
static void OnMode(void *data, struct wl_output *output, uint32_t flags, int32_t width,
                   int32_t height, int32_t refresh)
{
    struct Output *o = data;
    (void)output;
    (void)refresh;
    // An output may announce several modes, and the others must not overwrite the current one.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        o->modeWidth = width;
        o->modeHeight = height;
    }
}

static void OnGeometry(void *data, struct wl_output *output, int32_t x, int32_t y, int32_t mmWidth,
                       int32_t mmHeight, int32_t subpixel, const char *make, const char *model,
                       int32_t transform)
{
    (void)data, (void)output, (void)x, (void)y, (void)mmWidth, (void)mmHeight;
    (void)subpixel, (void)make, (void)model, (void)transform;
}

static void OnDone(void *data, struct wl_output *output)
{
    (void)data, (void)output;
}

static void OnScale(void *data, struct wl_output *output, int32_t factor)
{
    (void)output;
    ((struct Output *)data)->scale = factor;
}

static const struct wl_output_listener g_outputListener = {
    .geometry = OnGeometry, .mode = OnMode, .done = OnDone, .scale = OnScale};

static void OnPing(void *data, struct xdg_wm_base *base, uint32_t serial)
{
    (void)data;
    // The serial is echoed back; a client that leaves pings unanswered may be treated as hung.
    xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener g_wmBaseListener = {OnPing};

static void OnGlobal(void *data, struct wl_registry *registry, uint32_t name,
                     const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        // Version 4 is the first with wl_surface_damage_buffer, which OnSurfaceConfigure uses.
        g_compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        g_shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        g_wmBase = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(g_wmBase, &g_wmBaseListener, NULL);
    } else if (strcmp(interface, wl_output_interface.name) == 0 && g_outputCount < kMaxOutputs) {
        struct Output *o = &g_outputs[g_outputCount++];
        // The scale event exists only from wl_output version 2, so an output bound at version 1
        // keeps this value.
        o->scale = 1;
        o->output = wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2);
        wl_output_add_listener(o->output, &g_outputListener, o);
    }
}

static void OnGlobalRemove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener g_registryListener = {OnGlobal, OnGlobalRemove};

/* A wl_shm buffer of width x height pixels, every one `colour`. */
static struct wl_buffer *FilledBuffer(int32_t width, int32_t height, uint32_t colour)
{
    // Four bytes per XRGB8888 pixel: 1920x1080 gives a stride of 7680 and a size of 8294400 bytes.
    int32_t stride = width * 4;
    size_t size = (size_t)stride * height;
    int fd = memfd_create("wayland-fill", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) < 0) return NULL;
    uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return NULL;
    }
    for (size_t i = 0; i < size / 4; ++i) pixels[i] = colour;
    // The pixels live in the memfd, so dropping this mapping does not lose them.
    munmap(pixels, size);
    struct wl_shm_pool *pool = wl_shm_create_pool(g_shm, fd, (int32_t)size);
    struct wl_buffer *buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
    // request was made, so both handles can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

static void OnToplevelConfigure(void *data, struct xdg_toplevel *toplevel, int32_t width,
                                int32_t height, struct wl_array *states)
{
    struct Output *o = data;
    (void)toplevel;
    (void)states;
    // Only recorded here: the xdg_surface configure that follows completes the set of changes, and
    // OnSurfaceConfigure acts on it.
    o->configuredWidth = width;
    o->configuredHeight = height;
}

static void OnToplevelClose(void *data, struct xdg_toplevel *toplevel)
{
    (void)data, (void)toplevel;
    exit(0);
}

static const struct xdg_toplevel_listener g_toplevelListener = {
    .configure = OnToplevelConfigure, .close = OnToplevelClose};

/* Acknowledges the configure and commits: a filled buffer of the configured
 * logical size times the scale (the mode without one) when the size is new,
 * else the same buffer again, since the compositor applies an acknowledged
 * state only with the next commit. */
static void OnSurfaceConfigure(void *data, struct xdg_surface *xdgSurface, uint32_t serial)
{
    struct Output *o = data;
    xdg_surface_ack_configure(xdgSurface, serial);
    // Each dimension is decided separately. A configured width of 1280 at scale 2 gives 2560
    // device pixels, while 0 falls back to the mode's width, which is already in device pixels and
    // is not scaled.
    int32_t width = o->configuredWidth > 0 ? o->configuredWidth * o->scale : o->modeWidth;
    int32_t height = o->configuredHeight > 0 ? o->configuredHeight * o->scale : o->modeHeight;
    if (o->filled && width == o->bufferWidth && height == o->bufferHeight) {
        wl_surface_commit(o->surface);
        return;
    }
    if (o->buffer) wl_buffer_destroy(o->buffer);
    struct wl_buffer *buffer = FilledBuffer(width, height, g_colour);
    if (!buffer) {
        fprintf(stderr, "wayland-fill: no %dx%d buffer\n", width, height);
        exit(1);
    }
    // Tells the compositor to divide the buffer size by the scale, so 2560 pixels at scale 2 cover
    // 1280 logical units.
    wl_surface_set_buffer_scale(o->surface, o->scale);
    wl_surface_attach(o->surface, buffer, 0, 0);
    // Damage is given in buffer coordinates here, hence the unscaled device size.
    wl_surface_damage_buffer(o->surface, 0, 0, width, height);
    wl_surface_commit(o->surface);
    o->buffer = buffer;
    o->bufferWidth = width;
    o->bufferHeight = height;
    o->filled = 1;
}

static const struct xdg_surface_listener g_surfaceListener = {OnSurfaceConfigure};

// Also true for zero outputs, a case main rules out before it gets this far.
static int AllFilled(void)
{
    for (int i = 0; i < g_outputCount; ++i)
        if (!g_outputs[i].filled) return 0;
    return 1;
}

int main(int argc, char **argv)
{
    // The top byte is ignored in XRGB8888, so only the lower 24 bits affect the picture.
    if (argc > 1) g_colour = 0xff000000u | (uint32_t)strtoul(argv[1], NULL, 16);
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wayland-fill: no Wayland compositor to connect to\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &g_registryListener, NULL);
    // The first round trip delivers the globals, and OnGlobal sends its binds while handling them.
    // The second waits for the events those binds trigger, so every mode and scale is known before
    // a surface is made.
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (!g_compositor || !g_shm || !g_wmBase || g_outputCount == 0) {
        fprintf(stderr, "wayland-fill: the compositor lacks wl_compositor, wl_shm, xdg_wm_base or outputs\n");
        return 1;
    }
    for (int i = 0; i < g_outputCount; ++i) {
        struct Output *o = &g_outputs[i];
        o->surface = wl_compositor_create_surface(g_compositor);
        o->xdgSurface = xdg_wm_base_get_xdg_surface(g_wmBase, o->surface);
        xdg_surface_add_listener(o->xdgSurface, &g_surfaceListener, o);
        o->toplevel = xdg_surface_get_toplevel(o->xdgSurface);
        xdg_toplevel_add_listener(o->toplevel, &g_toplevelListener, o);
        xdg_toplevel_set_fullscreen(o->toplevel, o->output);
        // This first commit carries no buffer on purpose: xdg-shell lets a client attach one only
        // after it has acknowledged the first configure, and this commit is what asks for that
        // configure. The filling then happens in OnSurfaceConfigure, run from the dispatch loop.
        wl_surface_commit(o->surface);
    }
    int reported = 0;
    // Blocks until events arrive and runs their handlers; a negative result means the connection
    // has failed, which ends the program with status 0.
    while (wl_display_dispatch(display) >= 0) {
        // Later configures can commit again, but the line is printed only once.
        if (!reported && AllFilled()) {
            // The commits may still sit in the client's queue, so they are sent before the line
            // announces them.
            wl_display_flush(display);
            printf("filled %d outputs\n", g_outputCount);
            // Stdout is fully buffered when it is a pipe, and the loop goes on waiting, so without
            // this a reader would not see the line.
            fflush(stdout);
            reported = 1;
        }
    }
    return 0;
}
