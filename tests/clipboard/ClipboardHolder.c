/* Another program holding the clipboard on Wayland, as a clipboard manager
 * that keeps a copy of Drenlow's with its token's type among its own:
 *
 *   ClipboardHolder <token type>
 *
 * It offers the token's type and UTF-8 text, and takes the clipboard once it
 * reads "take" on its input, with a serial far ahead of any the compositor
 * has given (weston 10 and 14 check only that a selection's serial is not
 * older than the one it holds), so that every later copy of another client
 * is refused. Prints "owned" once the compositor has it, and "asked <type>"
 * for each read. Text is answered at once; for the token it reads one more
 * line: "answer" gives bytes that are no copy's token, and with no line it
 * never answers.
 */
#include <wayland-client.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

static struct wl_seat* seat;
static struct wl_data_device_manager* manager;
static const char* tokenType;

static void Global(void* data, struct wl_registry* registry, uint32_t name,
                   const char* interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, "wl_seat") == 0)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, "wl_data_device_manager") == 0)
        manager = wl_registry_bind(registry, name, &wl_data_device_manager_interface, 1);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener kRegistry = {Global, GlobalRemove};

static void Target(void* data, struct wl_data_source* source, const char* type)
{
    (void)data;
    (void)source;
    (void)type;
}

static void Send(void* data, struct wl_data_source* source, const char* type, int32_t fd)
{
    (void)data;
    (void)source;
    printf("asked %s\n", type);
    fflush(stdout);
    char line[64] = "";
    if (strcmp(type, tokenType) != 0)
    {
        const char text[] = "what the holder keeps";
        if (write(fd, text, sizeof text - 1) < 0)
            perror("write");
    }
    else if (fgets(line, sizeof line, stdin) != NULL && strncmp(line, "answer", 6) == 0)
    {
        if (write(fd, "0-0", 3) < 0)
            perror("write");
    }
    else
    {
        /* Never: the read stays open until this program is ended. */
        for (;;)
            pause();
    }
    close(fd);
}

static void Cancelled(void* data, struct wl_data_source* source)
{
    (void)data;
    (void)source;
    printf("cancelled\n");
    fflush(stdout);
}

static const struct wl_data_source_listener kSource = {.target = Target, .send = Send,
                                                       .cancelled = Cancelled};

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: ClipboardHolder <token type>\n");
        return 2;
    }
    tokenType = argv[1];
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL)
    {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, NULL);
    wl_display_roundtrip(display);
    if (seat == NULL || manager == NULL)
    {
        fprintf(stderr, "no seat or no data device manager\n");
        return 1;
    }
    struct wl_data_device* device = wl_data_device_manager_get_data_device(manager, seat);
    struct wl_data_source* source = wl_data_device_manager_create_data_source(manager);
    wl_data_source_add_listener(source, &kSource, NULL);
    /* Text first: weston's own clipboard keeper reads the first type. */
    wl_data_source_offer(source, "text/plain;charset=utf-8");
    wl_data_source_offer(source, tokenType);
    wl_display_roundtrip(display);

    char line[64] = "";
    if (fgets(line, sizeof line, stdin) == NULL || strncmp(line, "take", 4) != 0)
        return 1;
    wl_data_device_set_selection(device, source, 0x70000000u);
    wl_display_roundtrip(display);
    printf("owned\n");
    fflush(stdout);
    while (wl_display_dispatch(display) != -1)
    {
    }
    return 0;
}
