/*
 * A weston module for the Wayland test: it tells what the compositor itself
 * holds of each window, and closes windows the way a desktop's close button
 * does.
 *
 *   SIGUSR1  writes one line to weston's log for each toplevel window shown:
 *            "numapp-probe: toplevel app_id=<app id> title=<title> mapped=<0|1>"
 *   SIGUSR2  sends every toplevel shown xdg_toplevel.close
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

#include <signal.h>

/* The toplevels on the screen: the desktop surfaces of the views in the
 * compositor's scene. */
#define FOR_EACH_TOPLEVEL(compositor, view, toplevel)                                   \
    wl_list_for_each (view, &(compositor)->view_list, link)                            \
        if (((toplevel) = weston_surface_get_desktop_surface((view)->surface)) != NULL)

static const char* or_unset(const char* text)
{
    return text ? text : "(unset)";
}

static int report_toplevels(int signal_number, void* data)
{
    struct weston_compositor* compositor = data;
    struct weston_view* view;
    struct weston_desktop_surface* toplevel;
    (void)signal_number;

    weston_log("numapp-probe: report\n");
    FOR_EACH_TOPLEVEL(compositor, view, toplevel)
    {
        weston_log("numapp-probe: toplevel app_id=%s title=%s mapped=%d\n",
                   or_unset(weston_desktop_surface_get_app_id(toplevel)),
                   or_unset(weston_desktop_surface_get_title(toplevel)),
                   weston_surface_is_mapped(view->surface) ? 1 : 0);
    }
    return 0;
}

static int close_toplevels(int signal_number, void* data)
{
    struct weston_compositor* compositor = data;
    struct weston_view* view;
    struct weston_desktop_surface* toplevel;
    (void)signal_number;

    FOR_EACH_TOPLEVEL(compositor, view, toplevel)
    {
        weston_log("numapp-probe: closing app_id=%s\n", or_unset(weston_desktop_surface_get_app_id(toplevel)));
        weston_desktop_surface_close(toplevel);
    }
    return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[])
{
    struct wl_event_loop* loop = wl_display_get_event_loop(compositor->wl_display);
    (void)argc;
    (void)argv;

    if (!wl_event_loop_add_signal(loop, SIGUSR1, report_toplevels, compositor)
        || !wl_event_loop_add_signal(loop, SIGUSR2, close_toplevels, compositor))
        return -1;
    weston_log("numapp-probe: ready\n");
    return 0;
}
