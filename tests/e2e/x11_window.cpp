/*
 * Finds and drives another process's window over one X connection. Client opens the connection
 * once, and FindWindowOf walks the window tree by process id; the window id it returns is what
 * Size, Grab and Close take. The connection is held as an untyped pointer that D casts back for
 * the Xlib calls. When no display could be opened, the methods report 0 or false instead of
 * calling Xlib.
 */
#include "tests/e2e/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11test {
namespace {

Display* D(void* p) {
    return static_cast<Display*>(p);
}

// Depth-first: the window itself is tested before its children, and the first match ends the
// search. A window that carries the pid but is not viewable does not match, yet its children are
// still searched.
Window Search(Display* d, Window w, pid_t pid, Atom pidAtom) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        // Xlib hands back 32-bit property items as an array of longs, so the value is read as
        // unsigned long even where that is 64 bits wide.
        bool mine = n == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        XWindowAttributes a;
        if (mine && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) found = Search(d, kids[i], pid, pidAtom);
        if (kids) XFree(kids);
    }
    return found;
}

// Other programs' windows come and go while the tree is searched: their
// errors are expected and ignored.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

Client::Client() : display_(XOpenDisplay(nullptr)) {
    // The handler is process-wide. Xlib's default one would end the test program on the first
    // BadWindow.
    XSetErrorHandler(IgnoreErrors);
}

Client::~Client() {
    if (display_) XCloseDisplay(D(display_));
}

unsigned long Client::FindWindowOf(pid_t pid) {
    if (!display_) return 0;
    // True means the atom is not created: None tells that nobody has used the property on this
    // display, so there is nothing to search.
    Atom pidAtom = XInternAtom(D(display_), "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    return Search(D(display_), DefaultRootWindow(D(display_)), pid, pidAtom);
}

bool Client::Size(unsigned long window, int* width, int* height) {
    XWindowAttributes a;
    if (!display_ || !XGetWindowAttributes(D(display_), window, &a)) return false;
    *width = a.width;
    *height = a.height;
    return true;
}

void Client::ScreenSize(int* width, int* height) {
    *width = display_ ? DisplayWidth(D(display_), DefaultScreen(D(display_))) : 0;
    *height = display_ ? DisplayHeight(D(display_), DefaultScreen(D(display_))) : 0;
}

bool Client::Grab(unsigned long window, int width, int height, std::vector<u8>* rgb) {
    if (!display_) return false;
    XImage* img = XGetImage(D(display_), window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!img) return false;
    rgb->clear();
    rgb->reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Expects red in bits 16 to 23: pixel 0x102030 becomes 0x10, 0x20, 0x30.
            unsigned long p = XGetPixel(img, x, y);
            rgb->push_back(static_cast<u8>((p >> 16) & 0xFF));
            rgb->push_back(static_cast<u8>((p >> 8) & 0xFF));
            rgb->push_back(static_cast<u8>(p & 0xFF));
        }
    XDestroyImage(img);
    return true;
}

bool Client::Close(unsigned long window) {
    if (!display_) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(D(display_), "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(D(display_), "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(D(display_), window, False, NoEventMask, &ev) != 0;
    // XSendEvent only queues the event, so it is flushed here. A true result does not mean that
    // the window has closed.
    XFlush(D(display_));
    return sent;
}

}  // namespace x11test
