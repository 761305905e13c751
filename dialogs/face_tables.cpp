/*
 * Finds a family's font file through fontconfig and reads two numbers straight from its tables.
 * SingleFaceWidth lists the faces, accepts them only if they share one file, and hands the path to
 * FaceWidthFromFile, which loads the table directory, picks out both tables and lets
 * FaceWidthFromTables check and decode them. A step that cannot get its data yields an empty
 * result, which later checks turn into nullopt.
 */
#include "dialogs/face_tables.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kDirectoryHeader = 12;  // sfnt version, table count, search hints
constexpr int kTableRecord = 16;      // tag, checksum, offset, length

// Checks no bounds, so callers make sure first that bytes reaches sizeof(T) past at.
template <class T>
T BigEndianAt(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<T>(bytes.constData() + at);
}

// The first `wanted` bytes of the face file's table `tag`, fewer when the
// table is shorter, none when there is no such table.
QByteArray ReadTable(QFile& file, const QByteArray& directory, const char* tag, quint32 wanted)
{
    const int tables = BigEndianAt<quint16>(directory, 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = kDirectoryHeader + qsizetype{i} * kTableRecord;
        // A file cut off inside its directory leaves fewer bytes than the table count promises;
        // the search ends here before reading past them.
        if (directory.size() < record + kTableRecord)
            return {};
        if (directory.mid(record, 4) != tag)
            continue;
        const quint32 offset = BigEndianAt<quint32>(directory, record + 8);
        const quint32 length = BigEndianAt<quint32>(directory, record + 12);
        if (!file.seek(offset))
            return {};
        return file.read(std::min(length, wanted));
    }
    return {};
}

struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* objects) const { FcObjectSetDestroy(objects); }
};

}  // namespace

std::optional<FaceWidth> FaceWidthFromTables(const QByteArray& os2, const QByteArray& head)
{
    if (os2.size() < 4 || head.size() < 20)
        return std::nullopt;
    // The average is read as signed, so a stored 0xFFFF becomes -1 and the check below rejects it.
    const FaceWidth width{BigEndianAt<qint16>(os2, 2), BigEndianAt<quint16>(head, 18)};
    if (width.averageCharWidth <= 0 || width.unitsPerEm <= 0)
        return std::nullopt;
    return width;
}

std::optional<FaceWidth> FaceWidthFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray directory = file.read(kDirectoryHeader);
    if (directory.size() < kDirectoryHeader)
        return std::nullopt;
    const quint32 version = BigEndianAt<quint32>(directory, 0);
    const bool oneFace = version == 0x00010000 || version == 0x4F54544F || version == 0x74727565;  // 1.0, OTTO, true
    if (!oneFace)
        return std::nullopt;
    // The file position is just past the header, so the records land right behind it, where
    // ReadTable looks for them: 10 tables add 160 bytes, for 172 in all.
    directory += file.read(qsizetype{BigEndianAt<quint16>(directory, 4)} * kTableRecord);
    return FaceWidthFromTables(ReadTable(file, directory, "OS/2", 4), ReadTable(file, directory, "head", 20));
}

std::vector<ListedFace> ListedFaces(const QString& family)
{
    const std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    const std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, nullptr));
    const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    std::vector<ListedFace> faces;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        // A face whose file cannot be named is listed with an empty path.
        FcChar8* file = nullptr;
        ListedFace face;
        // The string in file belongs to the pattern, so the path is copied out while the font set
        // still lives. Resolving links lets two names of one file compare equal.
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch
            && FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &face.index) == FcResultMatch)
            face.path = QFileInfo(QFile::decodeName(reinterpret_cast<const char*>(file))).canonicalFilePath();
        FcChar8* name = nullptr;
        for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
            face.families << QString::fromUtf8(reinterpret_cast<const char*>(name));
        faces.push_back(face);
    }
    return faces;
}

std::optional<FaceWidth> SingleFaceWidth(const QString& family)
{
    const std::vector<ListedFace> faces = ListedFaces(family);
    // One face may be listed under several names (a link to it, say).
    const auto sameFace = [&](const ListedFace& face) { return face.path == faces.front().path && face.index == 0; };
    // The order matters: front() on an empty vector is undefined, so emptiness is tested before
    // sameFace runs. An index other than 0 is refused even when all paths agree.
    if (faces.empty() || faces.front().path.isEmpty() || !std::all_of(faces.begin(), faces.end(), sameFace))
        return std::nullopt;
    return FaceWidthFromFile(faces.front().path);
}
