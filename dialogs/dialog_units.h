// Dialog units: template geometry scaled by the dialog font's base units.
#pragma once

#include <QFont>
#include <QRect>

struct DialogTemplate;

// number * numerator / denominator, rounded half up, in 64 bits so the
// product cannot overflow. Only for what templates hold: number and
// numerator at least 0, denominator above 0.
int MulDiv(int number, int numerator, int denominator);

// The font a template names, at a fixed 96 pixels per inch so a window lays
// out the same on every screen.
QFont DialogFont(const DialogTemplate& dialog);

// One horizontal dialog unit is a quarter of baseX, one vertical unit an
// eighth of baseY.
struct DialogUnits {
    int baseX = 1;
    int baseY = 1;

    // baseX from the average width of the 52 Latin letters, baseY from the
    // font's height.
    static DialogUnits ForFont(const QFont& font);

    int ToPixelsX(int x) const { return MulDiv(x, baseX, 4); }
    int ToPixelsY(int y) const { return MulDiv(y, baseY, 8); }
    QRect ToPixels(int x, int y, int cx, int cy) const;
};
