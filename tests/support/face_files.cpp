#include "tests/support/face_files.h"

#include "dialogs/face_tables.h"

#include <QRawFont>

#include <vector>

bool DrawnFromFamily(const QFont& font, const QString& family)
{
    const QRawFont drawn = QRawFont::fromFont(font);
    // The head table holds the face's checksum and dates, the name table
    // its names and version: together they tell one font file from another.
    const auto sameFace = [&](const QRawFont& file) {
        return file.isValid() && file.fontTable("head") == drawn.fontTable("head")
               && file.fontTable("name") == drawn.fontTable("name");
    };
    if (!drawn.isValid())
        return false;
    for (const ListedFace& face : ListedFaces(family)) {
        if (face.index == 0 && sameFace(QRawFont(face.path, font.pixelSize() > 0 ? font.pixelSize() : 12)))
            return true;
    }
    return false;
}
