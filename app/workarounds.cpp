#include "app/workarounds.h"

#include "app/start_up.h"

#include <QtGlobal>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>

// --- Qt 6.4's and 6.8's Wayland plugin: a teardown that can hang ------------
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
// then, on a loaded machine; with Debian 13's Qt 6.8 too, without this, in
// its package build, whose tests run as many at once as there are cores
// (whether by the same race was not traced). To tell whether a newer Qt
// still needs this, build against it with the gate below lowered so that it
// is skipped, and run `ctest -R weston_test --repeat until-fail:100` beside
// a parallel build of the tree: if every game ends, raise the gate past
// that Qt.
void EndBeforeAHangingTeardown(std::string_view platform, int status)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 9, 0)
    if (IsWaylandPlatform(platform))
        std::_Exit(status);
#else
    static_cast<void>(platform);
    static_cast<void>(status);
#endif
}

// --- Qt 6.8: a warning under a locale that is not UTF-8 --------------------
//
// Qt runs in UTF-8 only: under a locale of another character set (POSIX, a
// legacy one such as ja_JP.EUC-JP, or a locale that is not generated) it
// switches the character type to the locale's UTF-8 twin or to C.UTF-8.
// Qt 6.4 does so quietly; Qt 6.8 (Debian 13) also writes four lines of
// warning to standard error, which a player who starts the game from a
// terminal reads as the game's fault. So the game makes the same switch
// first, in the environment, since Qt sets its locale from the environment
// again: LC_CTYPE names the UTF-8 locale, and an LC_ALL, which would
// override it, is handed on to every other category. Shown by locale_test
// ("the game wrote to its output", the POSIX case); it can go once Qt
// leaves the warning out.
namespace {

bool IsUtf8(const char* codeset) { return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0; }

}  // namespace

void UseUtf8CharacterTypeQuietly()
{
    std::setlocale(LC_ALL, "");
    if (IsUtf8(nl_langinfo(CODESET)))
        return;
    // The locale's own name with UTF-8 for its character set, as Qt tries it.
    std::string twin = std::setlocale(LC_CTYPE, nullptr);
    twin = twin.substr(0, twin.find_first_of(".@")) + ".UTF-8";
    const char* chosen = nullptr;
    for (const char* name : {twin.c_str(), "C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen)
        return;  // none: Qt warns, as it must
    if (const char* all = std::getenv("LC_ALL"); all && *all) {
        const std::string value = all;
        for (const char* category : {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME",
                                     "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT",
                                     "LC_IDENTIFICATION"})
            ::setenv(category, value.c_str(), 1);
        ::unsetenv("LC_ALL");
    }
    ::setenv("LC_CTYPE", chosen, 1);
}
