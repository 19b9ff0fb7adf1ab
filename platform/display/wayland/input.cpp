// SPDX-License-Identifier: MIT
// The seat's keyboard and pointer: keys through xkbcommon, by their
// unshifted symbol as the X display reads them, and left clicks in device
// pixels of the window under the pointer.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include "display/shared.h"
#include "display/wayland/internal.h"

namespace quorvel::platform::wayland {

namespace {

// Replaces the key map only once the new one has compiled: an unknown format, a failed mapping or
// text that does not compile leaves the previous map and state in use. The descriptor belongs to
// this client, so each path closes it.
void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* c = static_cast<Connection*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so closing here serves both the failed and the
    // successful mapping.
    close(fd);
    if (text == MAP_FAILED) {
        return;
    }
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(c->xkb, static_cast<const char*>(text),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The compiled key map keeps nothing of the text, so the memory goes before the result is
    // looked at.
    munmap(text, size);
    if (!keymap) {
        return;
    }
    // Both unref calls accept null, which is what the first key map finds here.
    xkb_state_unref(c->keyState);
    xkb_keymap_unref(c->keymap);
    c->keymap = keymap;
    // A new state starts with no modifiers and the first layout; KeyboardModifiers fills it in.
    c->keyState = xkb_state_new(keymap);
}

void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    static_cast<Connection*>(data)->keyboardFocus = surface;
}

void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
    auto* c = static_cast<Connection*>(data);
    // A leave that names another surface than the current focus must not wipe out a newer enter.
    if (c->keyboardFocus == surface) {
        c->keyboardFocus = nullptr;
    }
}

// A pressed key by its unshifted symbol, as the X display reads keys.
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    auto* c = static_cast<Connection*>(data);
    // Releases make no event, and without a key map there is nothing to look the key up in.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !c->keyState) {
        return;
    }
    // KEY_ESC, evdev code 1, is keycode 9 here.
    const xkb_keycode_t code = key + 8;  // evdev codes are X keycodes less 8
    const xkb_layout_index_t layout = xkb_state_key_get_layout(c->keyState, code);
    const xkb_keysym_t* symbols = nullptr;
    // Level 0 of the key's current layout is the symbol without Shift, so Shift+A still reads as
    // "a"; a layout switch does change the result.
    if (xkb_keymap_key_get_syms_by_level(c->keymap, code, layout, 0, &symbols) < 1) {
        return;
    }
    char name[64];
    if (xkb_keysym_get_name(symbols[0], name, sizeof(name)) < 0) {
        return;
    }
    if (int virtualKey = VirtualKeyOfName(name)) {
        // A key counts even when no window of ours has the focus: the event then carries a null
        // window, whereas PointerButton drops such a click.
        WaylandWindow* focus = c->WindowOf(c->keyboardFocus);
        DisplayEvent event = MakeEvent(DisplayEvent::Kind::Key, focus ? focus->Hwnd() : nullptr);
        event.virtualKey = virtualKey;
        // The call returns -1 when the key map has no such modifier, which would pass for true
        // without the comparison.
        event.alt = xkb_state_mod_name_is_active(c->keyState, XKB_MOD_NAME_ALT,
                                                 XKB_STATE_MODS_EFFECTIVE) > 0;
        c->events.push_back(event);
    }
}

void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    auto* c = static_cast<Connection*>(data);
    if (c->keyState) {
        // The compositor's masks are the sole source of modifier state here, as KeyboardKey never
        // feeds keys into it. The group goes in as the locked layout, which KeyboardKey then reads
        // back.
        xkb_state_update_mask(c->keyState, depressed, latched, locked, 0, 0, group);
    }
}

// Does nothing, so a held key gives one event, but it must exist: libwayland aborts on an event
// whose listener entry is null.
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

// Entries that newer protocol headers add stay null; their events need a seat version above the 5
// that AddSeat asks for.
wl_keyboard_listener MakeKeyboardListener() {
    wl_keyboard_listener listener{};
    listener.keymap = KeyboardKeymap;
    listener.enter = KeyboardEnter;
    listener.leave = KeyboardLeave;
    listener.key = KeyboardKey;
    listener.modifiers = KeyboardModifiers;
    listener.repeat_info = KeyboardRepeat;
    return listener;
}
const wl_keyboard_listener kKeyboardListener = MakeKeyboardListener();

void PointerEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
    auto* c = static_cast<Connection*>(data);
    // The enter's position is stored too, since a click may follow without any motion.
    c->pointerFocus = surface;
    c->pointerX = wl_fixed_to_double(x);
    c->pointerY = wl_fixed_to_double(y);
}

void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
    auto* c = static_cast<Connection*>(data);
    if (c->pointerFocus == surface) {
        c->pointerFocus = nullptr;
    }
}

void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* c = static_cast<Connection*>(data);
    c->pointerX = wl_fixed_to_double(x);
    c->pointerY = wl_fixed_to_double(y);
}

// A left click at the pointer's place in device pixels of its window.
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    auto* c = static_cast<Connection*>(data);
    if (button != BTN_LEFT || state != WL_POINTER_BUTTON_STATE_PRESSED) {
        return;
    }
    WaylandWindow* window = c->WindowOf(c->pointerFocus);
    if (!window) {
        return;
    }
    DisplayEvent event = MakeEvent(DisplayEvent::Kind::Click, window->Hwnd());
    // The stored position is in surface coordinates and becomes device pixels only at the click.
    event.point = window->DevicePoint(c->pointerX, c->pointerY);
    c->events.push_back(event);
}

void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

wl_pointer_listener MakePointerListener() {
    wl_pointer_listener listener{};
    listener.enter = PointerEnter;
    listener.leave = PointerLeave;
    listener.motion = PointerMotion;
    listener.button = PointerButton;
    listener.axis = PointerAxis;
    listener.frame = PointerFrame;
    listener.axis_source = PointerAxisSource;
    listener.axis_stop = PointerAxisStop;
    listener.axis_discrete = PointerAxisDiscrete;
    return listener;
}
const wl_pointer_listener kPointerListener = MakePointerListener();

// The seat's keyboard and pointer as they come and go; a seat without a
// keyboard still takes clicks, and one without either shows the pattern.
void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* c = static_cast<Connection*>(data);
    // Each event carries the full set of capabilities, so a missing bit means the device is gone
    // and a repeated one must not create a second object.
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !c->keyboard) {
        c->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->keyboard, &kKeyboardListener, c);
    } else if (!keyboard && c->keyboard) {
        wl_keyboard_destroy(c->keyboard);
        c->keyboard = nullptr;
        // The destroyed keyboard can deliver no leave, so the focus is cleared by hand.
        c->keyboardFocus = nullptr;
    }
    if (pointer && !c->pointer) {
        c->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(c->pointer, &kPointerListener, c);
    } else if (!pointer && c->pointer) {
        wl_pointer_destroy(c->pointer);
        c->pointer = nullptr;
        c->pointerFocus = nullptr;
    }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

}  // namespace

void AddSeat(Connection& c, wl_registry* registry, uint32_t name, uint32_t version) {
    // Keyboard and pointer inherit the seat's version, so 5 also bounds the events their listeners
    // must handle: a compositor offering 8 is bound at 5, one offering 3 at 3.
    c.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(c.seat, &kSeatListener, &c);
}

// Must run while the connection is still open, since destroying the protocol objects uses it.
// Fields are reset to null, so a second call finds nothing to drop.
void DestroyInput(Connection& c) {
    if (c.keyboard) {
        wl_keyboard_destroy(c.keyboard);
        c.keyboard = nullptr;
    }
    if (c.pointer) {
        wl_pointer_destroy(c.pointer);
        c.pointer = nullptr;
    }
    if (c.seat) {
        wl_seat_destroy(c.seat);
        c.seat = nullptr;
    }
    // SeatCapabilities leaves the key map and its state alone when a keyboard goes, so they are
    // released here even if none is left.
    xkb_state_unref(c.keyState);
    xkb_keymap_unref(c.keymap);
    xkb_context_unref(c.xkb);
    c.keyState = nullptr;
    c.keymap = nullptr;
    c.xkb = nullptr;
}

}  // namespace quorvel::platform::wayland
