// SPDX-License-Identifier: MIT
// The one key map of every display: key names, as X11 keysyms, SDL and the
// web's KeyboardEvent.key name them, to the virtual keys of Windows.
#include <strings.h>

#include <cstdlib>

#include "display/display.h"

namespace quorvel::platform {

int VirtualKeyOfName(const char* name) {
    if (!name || !name[0]) {
        return 0;
    }
    if (!name[1]) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') {
            return 'A' + (c - 'a');
        }
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            return c;
        }
        return 0;
    }
    static const struct {
        const char* name;
        int virtualKey;
    } kNamed[] = {
        {"Escape", VK_ESCAPE},     {"Return", VK_RETURN},
        {"KP_Enter", VK_RETURN},   {"Keypad Enter", VK_RETURN},
        {"Tab", VK_TAB},           {"BackSpace", VK_BACK},
        {"space", VK_SPACE},       {"Right", VK_RIGHT},
        {"Left", VK_LEFT},         {"Up", VK_UP},
        {"Down", VK_DOWN},         {"Prior", VK_PRIOR},
        {"Page_Up", VK_PRIOR},     {"PageUp", VK_PRIOR},
        {"Next", VK_NEXT},         {"Page_Down", VK_NEXT},
        {"PageDown", VK_NEXT},     {"Home", VK_HOME},
        {"End", VK_END},           {"KP_Right", VK_RIGHT},
        {"KP_Left", VK_LEFT},      {"KP_Up", VK_UP},
        {"KP_Down", VK_DOWN},      {"KP_Prior", VK_PRIOR},
        {"KP_Page_Up", VK_PRIOR},  {"KP_Next", VK_NEXT},
        {"KP_Page_Down", VK_NEXT}, {"KP_Home", VK_HOME},
        {"KP_End", VK_END},        {"ArrowRight", VK_RIGHT},
        {"ArrowLeft", VK_LEFT},    {"ArrowUp", VK_UP},
        {"ArrowDown", VK_DOWN},
    };
    for (const auto& key : kNamed) {
        if (strcasecmp(name, key.name) == 0) {
            return key.virtualKey;
        }
    }
    // The keypad's digits as the digits.
    if (strncasecmp(name, "KP_", 3) == 0 && name[3] >= '0' && name[3] <= '9' && !name[4]) {
        return name[3];
    }
    // F1 to F12: "F" and the number, nothing else.
    if ((name[0] == 'F' || name[0] == 'f') && name[1] >= '1' && name[1] <= '9') {
        char* end = nullptr;
        const long number = std::strtol(name + 1, &end, 10);
        if (!*end && number <= 12) {
            return VK_F1 + static_cast<int>(number) - 1;
        }
    }
    return 0;
}

}  // namespace quorvel::platform
