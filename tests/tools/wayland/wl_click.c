// SPDX-License-Identifier: MIT
/* wl-click: a left click on a Wayland compositor that offers wlroots'
 * virtual pointer protocol (sway), for tests of programs that end on a
 * click. A compositor without input devices has no pointer on its seat;
 * the virtual pointer gives it one while this tool runs.
 *
 * usage: wl-click X Y WIDTH HEIGHT
 *   moves the pointer to X,Y of a WIDTH x HEIGHT layout (the compositor's
 *   outputs' bounding box in logical pixels), presses and releases the
 *   left button. Exit status 0 when the compositor took every request,
 *   1 on any failure, with one line on stderr. */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct zwlr_virtual_pointer_manager_v1 *g_manager;
static struct wl_seat *g_seat;

/* Binds the virtual pointer manager and the first seat. */
static void OnGlobal(void *data, struct wl_registry *registry, uint32_t name,
                     const char *interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        g_manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && !g_seat) {
        g_seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    }
}

static void OnGlobalRemove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener g_registryListener = {OnGlobal, OnGlobalRemove};

/* Milliseconds of the monotonic clock, the timestamps of the events. */
static uint32_t NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

/* Sends what is queued, waits until the compositor has handled it, then
 * lets `ms` milliseconds pass so that clients can react (bind the new
 * pointer, take the enter event). */
static int Settle(struct wl_display *display, long ms)
{
    if (wl_display_roundtrip(display) < 0) return 0;
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, NULL);
    return wl_display_roundtrip(display) >= 0;
}

static int Fail(const char *message)
{
    fprintf(stderr, "wl-click: %s\n", message);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 5) return Fail("usage: wl-click X Y WIDTH HEIGHT");
    long x = atol(argv[1]), y = atol(argv[2]), width = atol(argv[3]), height = atol(argv[4]);
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height)
        return Fail("X,Y must lie within WIDTH x HEIGHT");
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) return Fail("no Wayland compositor to connect to");
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &g_registryListener, NULL);
    if (wl_display_roundtrip(display) < 0) return Fail("the compositor closed the connection");
    if (!g_manager) return Fail("the compositor offers no zwlr_virtual_pointer_manager_v1");

    struct zwlr_virtual_pointer_v1 *pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
    if (!Settle(display, 150)) return Fail("the compositor closed the connection");
    zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), (uint32_t)x, (uint32_t)y,
                                            (uint32_t)width, (uint32_t)height);
    zwlr_virtual_pointer_v1_frame(pointer);
    if (!Settle(display, 50)) return Fail("the compositor closed the connection");
    zwlr_virtual_pointer_v1_button(pointer, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    if (!Settle(display, 20)) return Fail("the compositor closed the connection");
    zwlr_virtual_pointer_v1_button(pointer, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    if (!Settle(display, 50)) return Fail("the compositor closed the connection");
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(g_manager);
    if (g_seat) wl_seat_destroy(g_seat);
    wl_registry_destroy(registry);
    int ok = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return ok ? 0 : Fail("the compositor closed the connection");
}
