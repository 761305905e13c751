// What the game does only because of a fault in a particular version of a
// library it runs on, each in a section of workarounds.cpp of its own that
// names the version, the test that shows the fault, and how to tell when
// the workaround can go.
#pragma once

#include <string_view>

// Called with the toolkit's platform once the game is over, before the
// toolkit is torn down: ends the process here, with `status`, where that
// teardown can hang (Wayland, with a Qt before 6.9); returns otherwise.
void EndBeforeAHangingTeardown(std::string_view platform, int status);

// Called before the toolkit starts: where the locale's character set is not
// UTF-8, switches the character type to UTF-8 as the toolkit would, without
// the warning Qt 6.8 then writes.
void UseUtf8CharacterTypeQuietly();
