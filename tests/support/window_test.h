// The base of every test of windows: each test function runs in a scratch
// directory of its own, and must leave no top-level window open.
#pragma once

#include "tests/support/scratch_dir.h"

#include <QStringList>

// The captions of the top-level windows on screen now (the class name of
// one without a caption).
QStringList OpenWindowCaptions();

class WindowTest : public ScratchDirTest {
    Q_OBJECT

protected slots:
    // Fails the test function when it left a window open, and closes it so
    // the next function starts with none.
    void cleanup();
};
