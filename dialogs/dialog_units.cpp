/*
 * Turns template measurements into pixels: the font is built first, its metrics give the base
 * units, and MulDiv scales each coordinate by them.
 */
#include "dialogs/dialog_units.h"

#include "dialogs/gdi.h"
#include "resources/resources.h"

#include <QFontMetrics>
#include <QString>

#include <cstdint>

int MulDiv(int number, int numerator, int denominator)
{
    const std::int64_t product = std::int64_t{number} * numerator;
    return static_cast<int>((product + denominator / 2) / denominator);
}

QFont DialogFont(const DialogTemplate& dialog)
{
    // Named as CFont names its faces, to skip Qt's fallback search.
    QFont font(FamilyForFace(QString::fromUtf8(dialog.fontFace)));
    // 9 points become (9 * 96 + 36) / 72 = 12 pixels, the half being dropped by the integer
    // division.
    font.setPixelSize(MulDiv(dialog.pointSize, 96, 72));
    return font;
}

DialogUnits DialogUnits::ForFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The + 1 rounds the halving up: letters of 338 gives 13, then 14 / 2 = 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return {ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy)};
}
