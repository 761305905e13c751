/*
 * A weston module for the Wayland test: it tells what the compositor itself
 * holds of each window, and closes windows the way a desktop's close button
 * does. It takes its commands, one letter each, from the named pipe that
 * NUMAPP_PROBE_COMMANDS names (not from signals: weston 14 takes SIGUSR2
 * for a request to quit, and SIGUSR1 is Xwayland's):
 *
 *   r  writes one line to weston's log for each toplevel window shown:
 *      "numapp-probe: toplevel app_id=<app id> title=<title> mapped=<0|1>"
 *   c  sends every toplevel shown xdg_toplevel.close
 *
 * Loaded with weston --modules=/path/to/numapp_weston_probe.so.
 */
#include <libweston/libweston.h>
#if __has_include(<libweston/desktop.h>)
#include <libweston/desktop.h> /* weston 11 and later */
#else
#include <libweston-desktop/libweston-desktop.h>
#endif
#include <wayland-server-core.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

/* The toplevels on the screen: the desktop surfaces of the views in the
 * compositor's scene. */
#define FOR_EACH_TOPLEVEL(compositor, view, toplevel)                                   \
    wl_list_for_each (view, &(compositor)->view_list, link)                            \
        if (((toplevel) = weston_surface_get_desktop_surface((view)->surface)) != NULL)

static const char* or_unset(const char* text)
{
    return text ? text : "(unset)";
}

static void report_toplevels(struct weston_compositor* compositor)
{
    struct weston_view* view;
    struct weston_desktop_surface* toplevel;

    weston_log("numapp-probe: report\n");
    FOR_EACH_TOPLEVEL(compositor, view, toplevel)
    {
        weston_log("numapp-probe: toplevel app_id=%s title=%s mapped=%d\n",
                   or_unset(weston_desktop_surface_get_app_id(toplevel)),
                   or_unset(weston_desktop_surface_get_title(toplevel)),
                   weston_surface_is_mapped(view->surface) ? 1 : 0);
    }
}

static void close_toplevels(struct weston_compositor* compositor)
{
    struct weston_view* view;
    struct weston_desktop_surface* toplevel;

    FOR_EACH_TOPLEVEL(compositor, view, toplevel)
    {
        weston_log("numapp-probe: closing app_id=%s\n", or_unset(weston_desktop_surface_get_app_id(toplevel)));
        weston_desktop_surface_close(toplevel);
    }
}

static int take_commands(int fd, uint32_t mask, void* data)
{
    char commands[64];
    ssize_t count;
    (void)mask;

    while ((count = read(fd, commands, sizeof commands)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (commands[i] == 'r')
                report_toplevels(data);
            else if (commands[i] == 'c')
                close_toplevels(data);
        }
    }
    return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[])
{
    struct wl_event_loop* loop = wl_display_get_event_loop(compositor->wl_display);
    const char* path = getenv("NUMAPP_PROBE_COMMANDS");
    int fd;
    (void)argc;
    (void)argv;

    /* Opened for writing too, so that the pipe never reads as ended when the
     * test's writer closes it. */
    if (!path || (fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
        weston_log("numapp-probe: no command pipe (NUMAPP_PROBE_COMMANDS)\n");
        return -1;
    }
    if (!wl_event_loop_add_fd(loop, fd, WL_EVENT_READABLE, take_commands, compositor)) {
        close(fd);
        return -1;
    }
    weston_log("numapp-probe: ready\n");
    return 0;
}
