// Facts read from the source tree itself, to check what the build made of them.
#pragma once

#include <QString>

// The version of debian/changelog's newest entry ("1.0"), read from its
// first line; empty when that line is not a numapp entry.
QString ChangelogVersion();
