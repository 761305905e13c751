// The two numbers of a font face that say how wide its characters are,
// read from its font file where that file can be found without a font
// engine: making an engine costs the toolkit a font configuration match
// (two million instructions at start-up) that nothing would draw with.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct FaceWidth {
    int averageCharWidth = 0;  // OS/2 xAvgCharWidth, in units of the em square
    int unitsPerEm = 0;        // head unitsPerEm
};

// From a face's OS/2 and head tables; none when either is too short or
// says nothing (a zero width or em square).
std::optional<FaceWidth> FaceWidthFromTables(const QByteArray& os2, const QByteArray& head);

// From the tables of a TrueType or OpenType font file of one face; none for
// a collection of faces, a file that cannot be read, or tables it lacks.
std::optional<FaceWidth> FaceWidthFromFile(const QString& path);

// A face in a font file: the file's canonical path, the face's index in it,
// and every family name fontconfig lists for it, the locale's first.
struct ListedFace {
    QString path;
    int index = 0;
    QStringList families;
};

// The faces fontconfig lists under `family`, matched against every name it
// lists for a face and not only the first one: which name comes first
// follows the locale (a Japanese one puts "IPAゴシック" before "IPAGothic").
std::vector<ListedFace> ListedFaces(const QString& family);

// From the font file of a family that has one face only, as fontconfig lists
// it (every name listed for the family leading to the same file); none for
// a family of several faces or files, or one it does not list.
std::optional<FaceWidth> SingleFaceWidth(const QString& family);
