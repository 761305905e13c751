// Which font file Qt draws a font with. The family name Qt reports for a
// font follows the locale ("IPAゴシック" or "IPAGothic"); the face drawn, and
// so every pixel, must not.
#pragma once

#include <QFont>
#include <QString>

// Whether Qt draws `font` with one of the faces fontconfig lists under
// `family` (by any of its names): the face's tables are the file's own.
// A stand-in for a family that is not installed is none of them.
bool DrawnFromFamily(const QFont& font, const QString& family);
