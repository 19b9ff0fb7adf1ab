// SPDX-License-Identifier: MIT
// x-idle-state: prints what the X server's idle machinery is doing, for the
// tests that keep the screen awake: "saver on|off|disabled" from the
// MIT-SCREEN-SAVER extension, then "dpms on|standby|suspend|off" or
// "dpms none" where the server has no display power management. Exit
// status 2 when the display cannot be opened or has no screen-saver
// extension.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>

namespace {

const char* SaverState(int state) {
    switch (state) {
    case ScreenSaverOn: return "on";
    case ScreenSaverOff: return "off";
    default: return "disabled";
    }
}

const char* PowerLevel(CARD16 level) {
    switch (level) {
    case DPMSModeOn: return "on";
    case DPMSModeStandby: return "standby";
    case DPMSModeSuspend: return "suspend";
    default: return "off";
    }
}

}  // namespace

int main() {
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::fprintf(stderr, "x-idle-state: cannot open the display\n");
        return 2;
    }
    int eventBase = 0;
    int errorBase = 0;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info || !XScreenSaverQueryExtension(x, &eventBase, &errorBase) ||
        !XScreenSaverQueryInfo(x, DefaultRootWindow(x), info)) {
        std::fprintf(stderr, "x-idle-state: the server has no screen-saver extension\n");
        return 2;
    }
    std::printf("saver %s\n", SaverState(info->state));
    XFree(info);
    CARD16 level = 0;
    BOOL enabled = False;
    if (DPMSQueryExtension(x, &eventBase, &errorBase) && DPMSCapable(x) &&
        DPMSInfo(x, &level, &enabled) && enabled) {
        std::printf("dpms %s\n", PowerLevel(level));
    } else {
        std::printf("dpms none\n");
    }
    XCloseDisplay(x);
    return 0;
}
