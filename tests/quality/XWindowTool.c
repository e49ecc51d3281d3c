/* What a window manager or a person's eye does with the top-level windows,
 * for scripts/leak-check.sh (no window manager runs on its display):
 *   drenlow_x_tool wait TEXT SECONDS   prints the id of the first shown
 *                                       top-level whose title contains TEXT
 *   drenlow_x_tool gone ID SECONDS     waits until that window is unmapped
 *   drenlow_x_tool close ID            WM_DELETE_WINDOW, as the close button
 * Titles are compared as UTF-8 bytes (_NET_WM_NAME, else WM_NAME). */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int IgnoreErrors(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static char* Title(Display* display, Window window)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    Atom names[2] = {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME};
    for (int i = 0; i < 2; ++i)
    {
        if (XGetWindowProperty(display, window, names[i], 0, 4096, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success && data)
        {
            if (format == 8)
                return (char*)data;
            XFree(data);
            data = NULL;
        }
    }
    return NULL;
}

static int Viewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

static Window FindShown(Display* display, const char* text)
{
    Window root, parent, *children = NULL, found = None;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count && found == None; ++i)
    {
        if (!Viewable(display, children[i]))
            continue;
        char* title = Title(display, children[i]);
        if (title && strstr(title, text))
            found = children[i];
        if (title)
            XFree(title);
    }
    if (children)
        XFree(children);
    return found;
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: %s wait TEXT SECONDS | gone ID SECONDS | close ID\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display)
    {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const time_t start = time(NULL);
    const long seconds = argc > 3 ? strtol(argv[3], NULL, 10) : 0;
    int status = 1;
    if (strcmp(argv[1], "wait") == 0)
    {
        Window window;
        while ((window = FindShown(display, argv[2])) == None && time(NULL) - start < seconds)
            usleep(100000);
        if (window != None)
        {
            printf("%lu\n", (unsigned long)window);
            status = 0;
        }
    }
    else if (strcmp(argv[1], "gone") == 0)
    {
        const Window window = (Window)strtoul(argv[2], NULL, 0);
        while (Viewable(display, window) && time(NULL) - start < seconds)
            usleep(100000);
        status = Viewable(display, window) ? 1 : 0;
    }
    else if (strcmp(argv[1], "close") == 0)
    {
        const Window window = (Window)strtoul(argv[2], NULL, 0);
        XEvent event;
        memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        status = XSendEvent(display, window, False, NoEventMask, &event) ? 0 : 1;
        XSync(display, False);
    }
    XCloseDisplay(display);
    return status;
}
