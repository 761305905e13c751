#include "app/workarounds.h"

#include "app/start_up.h"

#include <QtGlobal>

#include <cstdlib>

// --- Qt 6.4's Wayland plugin: a teardown that can hang -----------------------
//
// Debian 12's Qt Wayland plugin (6.4) can hang for ever while it takes its
// connection down: when its event thread is told to stop just after the main
// thread readied a read for it (a busy machine is enough), that read is never
// cancelled, and the plugin's frame thread, which it waits for next, waits on
// that read in turn. By the time the toolkit is torn down the game is over:
// its windows are closed and its record written and closed. So on Wayland
// the process ends before the teardown, and the system closes the connection.
// (The leak check of a sanitizer build is skipped with the teardown: before
// it, the toolkit's font data looks leaked.)
//
// Shown by weston_test ("closed by weston, the game did not end"), now and
// then, on a loaded machine. To tell whether a newer Qt still needs this,
// build against it with the gate below lowered so that it is skipped, and run
// `ctest -R weston_test --repeat until-fail:100` beside a parallel build of
// the tree: if every game ends, raise the gate past that Qt.
void EndBeforeAHangingTeardown(std::string_view platform, int status)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    if (IsWaylandPlatform(platform))
        std::_Exit(status);
#else
    static_cast<void>(platform);
    static_cast<void>(status);
#endif
}
