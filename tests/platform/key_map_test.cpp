// SPDX-License-Identifier: MIT
// The one key map of the displays: the names X11 keysyms and SDL give a key
// lead to the same virtual key; keys the program has no use for give 0.
#include <gtest/gtest.h>

#include "display/display.h"

namespace {

using quorvel::platform::VirtualKeyOfName;

TEST(KeyMap, X11AndSdlNamesGiveTheSameVirtualKey) {
    struct Case {
        const char* x11;
        const char* sdl;
        int virtualKey;
    };
    const Case cases[] = {
        {"Escape", "Escape", VK_ESCAPE},
        {"Return", "Return", VK_RETURN},
        {"KP_Enter", "Keypad Enter", VK_RETURN},
        {"Tab", "Tab", VK_TAB},
        {"BackSpace", "Backspace", VK_BACK},
        {"space", "Space", VK_SPACE},
        {"F1", "F1", VK_F1},
        {"F4", "F4", VK_F4},
        {"F12", "F12", VK_F1 + 11},
        {"a", "A", 'A'},
        {"z", "Z", 'Z'},
        {"0", "0", '0'},
        {"9", "9", '9'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyOfName(c.x11), c.virtualKey) << c.x11;
        EXPECT_EQ(VirtualKeyOfName(c.sdl), c.virtualKey) << c.sdl;
    }
}

// The keys that step the screens, as X11 (and Wayland's xkb), SDL and the
// web's KeyboardEvent.key name them, and the keypad's forms.
TEST(KeyMap, ScreenKeysByEveryDisplaysName) {
    struct Case {
        const char* x11;
        const char* sdl;
        const char* web;
        int virtualKey;
    };
    const Case cases[] = {
        {"Right", "Right", "ArrowRight", VK_RIGHT},
        {"Left", "Left", "ArrowLeft", VK_LEFT},
        {"Up", "Up", "ArrowUp", VK_UP},
        {"Down", "Down", "ArrowDown", VK_DOWN},
        {"Prior", "PageUp", "PageUp", VK_PRIOR},
        {"Page_Up", "PageUp", "PageUp", VK_PRIOR},
        {"Next", "PageDown", "PageDown", VK_NEXT},
        {"Page_Down", "PageDown", "PageDown", VK_NEXT},
        {"Home", "Home", "Home", VK_HOME},
        {"End", "End", "End", VK_END},
        {"KP_Right", "Right", "ArrowRight", VK_RIGHT},
        {"KP_Prior", "PageUp", "PageUp", VK_PRIOR},
        {"KP_Page_Down", "PageDown", "PageDown", VK_NEXT},
        {"KP_Home", "Home", "Home", VK_HOME},
        {"KP_5", "5", "5", '5'},
        {"h", "H", "h", 'H'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyOfName(c.x11), c.virtualKey) << c.x11;
        EXPECT_EQ(VirtualKeyOfName(c.sdl), c.virtualKey) << c.sdl;
        EXPECT_EQ(VirtualKeyOfName(c.web), c.virtualKey) << c.web;
    }
    // The Windows values, which app/ and pattern/ compare with.
    EXPECT_EQ(VK_PRIOR, 0x21);
    EXPECT_EQ(VK_DOWN, 0x28);
}

TEST(KeyMap, OtherKeysGiveNoVirtualKey) {
    for (const char* name : {"", "F0", "F13", "F1x", "F01", "Shift_L", "Left Shift", "Menu",
                             "Escapee", "+", "KP_1x", "KP_", "KP_Begin", "Arrow", "Page"}) {
        EXPECT_EQ(VirtualKeyOfName(name), 0) << '"' << name << '"';
    }
    EXPECT_EQ(VirtualKeyOfName(nullptr), 0);
}

}  // namespace
