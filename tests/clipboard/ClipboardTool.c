/* The other side of the clipboard, as desktop programs play it over Xlib:
 *
 *   ClipboardTool manager
 *       A clipboard manager that saves only when asked (the freedesktop
 *       clipboard-manager protocol): it owns CLIPBOARD_MANAGER, answers
 *       SAVE_TARGETS by fetching the targets from the CLIPBOARD owner, then
 *       owns CLIPBOARD itself and serves what it saved. Prints "ready" once
 *       it owns CLIPBOARD_MANAGER and "saved <n>" after a save.
 *   ClipboardTool multiple <dir> <target>...
 *       Asks the CLIPBOARD owner for the targets in one MULTIPLE request
 *       (ICCCM 2.6.2) and writes each answer to <dir>/<index>; prints one
 *       line per target: "<target> served <bytes>" or "<target> refused".
 *   ClipboardTool close <window>
 *       Sends WM_DELETE_WINDOW, as a window manager does on a close click.
 *
 * Every wait here ends on the event it waits for or after a timeout.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kTimeoutMs = 10000, kMaxSaved = 64 };

static Display* display;
static Window window;

static Atom Intern(const char* name)
{
    return XInternAtom(display, name, False);
}

/* Waits for the next event of the given type on our window. */
static int WaitForEvent(int type, XEvent* event)
{
    int waited = 0;
    while (waited < kTimeoutMs)
    {
        while (XPending(display))
        {
            XNextEvent(display, event);
            if (event->type == type)
                return 1;
        }
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        if (poll(&fd, 1, 100) == 0)
            waited += 100;
    }
    return 0;
}

/* Reads and deletes a property in full; INCR transfers are not needed for
 * texts this size and are reported as a failure. */
static unsigned char* TakeProperty(Atom property, Atom* type, int* format, unsigned long* bytes)
{
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, window, property, 0, 0x1000000, True, AnyPropertyType,
                           type, format, &items, &after, &data) != Success)
        return NULL;
    if (*type == Intern("INCR"))
    {
        XFree(data);
        return NULL;
    }
    *bytes = items * (*format == 32 ? sizeof(long) : (unsigned long)(*format / 8));
    return data;
}

/* Converts CLIPBOARD to target into property; returns the data, or NULL
 * when the owner refused. */
static unsigned char* Convert(Atom selection, Atom target, Atom property, Atom* type, int* format,
                              unsigned long* bytes)
{
    XEvent event;
    XConvertSelection(display, selection, target, property, window, CurrentTime);
    if (!WaitForEvent(SelectionNotify, &event) || event.xselection.property == None)
        return NULL;
    return TakeProperty(property, type, format, bytes);
}

static int Multiple(const char* dir, int count, char** names)
{
    Atom clipboard = Intern("CLIPBOARD");
    Atom* pairs = calloc((size_t)count * 2, sizeof(Atom));
    for (int i = 0; i < count; ++i)
    {
        char property[32];
        snprintf(property, sizeof property, "DRENLOW_PART_%d", i);
        pairs[2 * i] = Intern(names[i]);
        pairs[2 * i + 1] = Intern(property);
    }
    Atom request = Intern("DRENLOW_MULTIPLE");
    XChangeProperty(display, window, request, Intern("ATOM_PAIR"), 32, PropModeReplace,
                    (unsigned char*)pairs, count * 2);
    XConvertSelection(display, clipboard, Intern("MULTIPLE"), request, window, CurrentTime);
    XEvent event;
    if (!WaitForEvent(SelectionNotify, &event) || event.xselection.property == None)
    {
        printf("MULTIPLE refused\n");
        return 1;
    }
    /* The owner writes None over each pair it could not convert. */
    Atom type;
    int format;
    unsigned long bytes = 0;
    Atom* answered = (Atom*)TakeProperty(request, &type, &format, &bytes);
    for (int i = 0; i < count; ++i)
    {
        if (answered == NULL || (unsigned long)(2 * i + 1) >= bytes / sizeof(long) ||
            answered[2 * i + 1] == None)
        {
            printf("%s refused\n", names[i]);
            continue;
        }
        unsigned long length = 0;
        unsigned char* data = TakeProperty(pairs[2 * i + 1], &type, &format, &length);
        char path[4096];
        snprintf(path, sizeof path, "%s/%d", dir, i);
        FILE* out = fopen(path, "wb");
        if (data == NULL || out == NULL)
        {
            printf("%s refused\n", names[i]);
        }
        else
        {
            fwrite(data, 1, length, out);
            printf("%s served %lu\n", names[i], length);
        }
        if (out != NULL)
            fclose(out);
        XFree(data);
    }
    XFree(answered);
    free(pairs);
    return 0;
}

struct Saved
{
    Atom target;
    Atom type;
    int format;
    unsigned char* data;
    unsigned long bytes;
};

static struct Saved saved[kMaxSaved];
static int savedCount;

/* Fetches every data target the CLIPBOARD owner lists, skipping the ones
 * that only describe the selection itself. */
static void SaveClipboard(Atom wanted, Window requestor)
{
    Atom clipboard = Intern("CLIPBOARD");
    Atom property = Intern("DRENLOW_SAVE");
    Atom type;
    int format;
    unsigned long bytes = 0;
    Atom* targets = NULL;
    unsigned long count = 0;
    if (wanted != None)
    {
        /* The owner named the targets to save in a property of its own. */
        unsigned long items = 0;
        unsigned long after = 0;
        XGetWindowProperty(display, requestor, wanted, 0, 0x10000, False, XA_ATOM, &type,
                           &format, &items, &after, (unsigned char**)&targets);
        count = items;
    }
    if (count == 0)
    {
        if (targets != NULL)
            XFree(targets);
        targets = (Atom*)Convert(clipboard, Intern("TARGETS"), property, &type, &format, &bytes);
        count = targets != NULL ? bytes / sizeof(long) : 0;
    }
    for (int i = 0; i < savedCount; ++i)
        XFree(saved[i].data);
    savedCount = 0;
    const Atom skipped[] = {Intern("TARGETS"), Intern("MULTIPLE"), Intern("TIMESTAMP"),
                            Intern("SAVE_TARGETS")};
    for (unsigned long i = 0; i < count && savedCount < kMaxSaved; ++i)
    {
        int skip = 0;
        for (size_t s = 0; s < sizeof skipped / sizeof skipped[0]; ++s)
            skip |= targets[i] == skipped[s];
        if (skip)
            continue;
        struct Saved* slot = &saved[savedCount];
        slot->data = Convert(clipboard, targets[i], property, &slot->type, &slot->format,
                             &slot->bytes);
        if (slot->data != NULL)
        {
            slot->target = targets[i];
            ++savedCount;
        }
    }
    if (targets != NULL)
        XFree(targets);
}

static void Reply(XSelectionRequestEvent* request, Atom property)
{
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.property = property;
    reply.xselection.time = request->time;
    XSendEvent(display, request->requestor, False, 0, &reply);
    XFlush(display);
}

static void Serve(XSelectionRequestEvent* request)
{
    Atom property = request->property != None ? request->property : request->target;
    if (request->target == Intern("TARGETS"))
    {
        Atom list[kMaxSaved + 1];
        list[0] = Intern("TARGETS");
        for (int i = 0; i < savedCount; ++i)
            list[i + 1] = saved[i].target;
        XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                        (unsigned char*)list, savedCount + 1);
        Reply(request, property);
        return;
    }
    for (int i = 0; i < savedCount; ++i)
    {
        if (saved[i].target != request->target)
            continue;
        unsigned long unit =
            saved[i].format == 32 ? sizeof(long) : (unsigned long)saved[i].format / 8;
        int units = (int)(saved[i].bytes / unit);
        XChangeProperty(display, request->requestor, property, saved[i].type, saved[i].format,
                        PropModeReplace, saved[i].data, units);
        Reply(request, property);
        return;
    }
    Reply(request, None);
}

static int Manager(void)
{
    Atom manager = Intern("CLIPBOARD_MANAGER");
    Atom clipboard = Intern("CLIPBOARD");
    XSetSelectionOwner(display, manager, window, CurrentTime);
    if (XGetSelectionOwner(display, manager) != window)
    {
        fprintf(stderr, "cannot own CLIPBOARD_MANAGER\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest)
            continue;
        XSelectionRequestEvent* request = &event.xselectionrequest;
        if (request->selection == manager && request->target == Intern("SAVE_TARGETS"))
        {
            SaveClipboard(request->property, request->requestor);
            Reply(request, savedCount > 0 ? (request->property != None ? request->property
                                                                          : request->target)
                                          : None);
            XSetSelectionOwner(display, clipboard, window, CurrentTime);
            printf("saved %d\n", savedCount);
            fflush(stdout);
        }
        else if (request->selection == clipboard)
        {
            Serve(request);
        }
        else
        {
            Reply(request, None);
        }
    }
}

static int RequestClose(Window target)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)Intern("WM_DELETE_WINDOW");
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, target, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

int main(int argc, char** argv)
{
    display = XOpenDisplay(NULL);
    if (display == NULL || argc < 2)
    {
        fprintf(stderr,
                "usage: ClipboardTool manager | multiple <dir> <target>... | close <window>\n");
        return 2;
    }
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    if (strcmp(argv[1], "manager") == 0)
        return Manager();
    if (strcmp(argv[1], "multiple") == 0 && argc >= 4)
        return Multiple(argv[2], argc - 3, argv + 3);
    if (strcmp(argv[1], "close") == 0 && argc == 3)
        return RequestClose((Window)strtoul(argv[2], NULL, 0));
    fprintf(stderr, "unknown command %s\n", argv[1]);
    return 2;
}
