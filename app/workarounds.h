// What the game does only because of a fault in a particular version of a
// library it runs on, each in a section of workarounds.cpp of its own that
// names the version, the test that shows the fault, and how to tell when
// the workaround can go.
#pragma once

#include <string_view>

// Called with the toolkit's platform once the game is over, before the
// toolkit is torn down: ends the process here, with `status`, where that
// teardown can hang (Wayland, with a Qt before 6.5); returns otherwise.
void EndBeforeAHangingTeardown(std::string_view platform, int status);
