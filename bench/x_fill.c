// SPDX-License-Identifier: MIT
/* x-fill: the floor of the X start-up benchmark, the cheapest full-screen
 * X paint: one override-redirect window over the whole root, filled with
 * one XFillRectangle of one colour on its first Expose, given the input
 * focus, then nothing until Esc, a button press or a signal ends it.
 *
 *   x-fill [RRGGBB]    (default 204060)
 */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>

/* A focus request can race the window's mapping; such an error is harmless. */
static int IgnoreError(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

int main(int argc, char** argv) {
    const unsigned long rgb = strtoul(argc > 1 ? argv[1] : "204060", NULL, 16);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x-fill: cannot open the X display %s\n", XDisplayName(NULL));
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    const int screen = DefaultScreen(display);
    XColor colour = {0};
    colour.red = (unsigned short)(((rgb >> 16) & 0xFF) * 0x101);
    colour.green = (unsigned short)(((rgb >> 8) & 0xFF) * 0x101);
    colour.blue = (unsigned short)((rgb & 0xFF) * 0x101);
    XAllocColor(display, DefaultColormap(display, screen), &colour);
    /* The root's own size: the one in the connection's setup can predate a RandR resize. */
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(display, RootWindow(display, screen), &root, &x, &y, &width, &height, &border,
                 &depth);

    /* No background: the server paints nothing, the one fill is the picture. */
    XSetWindowAttributes attributes = {0};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask;
    const Window window =
        XCreateWindow(display, root, 0, 0, width, height, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    const GC gc = XCreateGC(display, window, 0, NULL);
    XSetForeground(display, gc, colour.pixel);
    XMapRaised(display, window);

    int painted = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && !painted) {
            XFillRectangle(display, window, gc, 0, 0, width, height);
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XFlush(display);
            painted = 1;
        } else if ((event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) ||
                   event.type == ButtonPress) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
