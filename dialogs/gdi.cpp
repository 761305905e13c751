#include "dialogs/gdi.h"

#include "dialogs/face_tables.h"
#include "resources/resources.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPixmap>
#include <QRawFont>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

// The face's declared widths: from its font file for a family of one face,
// else from the tables of a font engine for the family at the weight asked
// for or, when the family has one face only, as it comes, so that one
// engine serves all its sizes and weights.
std::optional<FaceWidth> DeclaredFaceWidth(const QString& family, int weight)
{
    if (const std::optional<FaceWidth> width = SingleFaceWidth(family))
        return width;
    QFont face(family);
    if (QFontDatabase::styles(family).size() != 1)
        face.setWeight(QFont::Weight(weight));
    const QRawFont raw = QRawFont::fromFont(face);
    return FaceWidthFromTables(raw.fontTable("OS/2"), raw.fontTable("head"));
}

// The average character width the face declares at `height` pixels, rounded
// to 1/64 pixel and then to whole pixels as QFontMetrics::averageCharWidth()
// rounds it; 0 when the face declares none.
int DeclaredAverageWidth(const QString& family, int weight, int height)
{
    const std::optional<FaceWidth> width = DeclaredFaceWidth(family, weight);
    if (!width)
        return 0;
    const std::int64_t average = width->averageCharWidth;
    const std::int64_t unitsPerEm = width->unitsPerEm;
    const std::int64_t sixtyFourths = (2 * average * height * 64 + unitsPerEm) / (2 * unitsPerEm);
    return static_cast<int>((sixtyFourths + 32) / 64);
}

// The design with every pixel repeated factor × factor times.
QPixmap BlowUp(const QPixmap& design, int factor)
{
    return design.scaled(design.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace

void CFont::CreateFont(int height, int width, int weight, const QString& face)
{
    // The substitute is named directly (FamilyForFace): asked for a face it
    // lacks, Qt first searches every fallback font for it, several
    // milliseconds per font.
    QFont font(FamilyForFace(face));
    font.setPixelSize(height);
    font.setWeight(QFont::Weight(weight));
    // Stretch the face until its average character is as wide as asked: as
    // wide as the face declares it. Read from the face's own tables, the
    // width takes no font engine of this height and weight, which nothing
    // would draw with (2 M instructions each at start-up).
    int natural = DeclaredAverageWidth(font.family(), weight, height);
    if (natural <= 0)
        natural = QFontMetrics(font).averageCharWidth();
    if (natural > 0)
        font.setStretch(std::clamp(width * 100 / natural, 1, 4000));
    font_ = font;
}

QString FamilyForFace(const QString& face)
{
    const QString family = QFont::substitute(face);
    const QStringList listed = QFontDatabase::families();
    if (listed.contains(family, Qt::CaseInsensitive))
        return family;
    for (const ListedFace& listedFace : ListedFaces(family)) {
        for (const QString& name : listedFace.families) {
            if (listed.contains(name, Qt::CaseInsensitive))
                return name;
        }
    }
    return family;
}

void InstallFontSubstitutions()
{
    const QString gothic = QString::fromLatin1(kGothicFamily);
    QFont::insertSubstitution(QStringLiteral("ＭＳ　ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QString::fromLatin1(kProportionalGothicFamily));
}

QIcon IconFromResource(int id)
{
    // Each larger size repeats the pixels of the design it is drawn from,
    // so a dense screen shows the same crisp bitmap, only bigger.
    //
    // The sizes are those a window manager draws a window's icon at: 16 in
    // a title bar, 32 and 48 in task bars and window switchers, and on a
    // screen of twice the density 32 and 64 for the same places (Qt sends
    // the window icon at the screen's density). Docks, menus and software
    // centres take the larger hicolor icons of the desktop entry, which the
    // window is matched to by its class. Sent as _NET_WM_ICON, these four
    // are 31 KB; 128 and 256 added 328 KB more and 2.4 million instructions
    // to every start (callgrind), 48 and 64 cost next to nothing.
    struct Drawn {
        int design;
        std::initializer_list<int> factors;
    };
    QIcon icon;
    for (const Drawn& drawn : {Drawn{32, {1, 2}}, Drawn{16, {1, 3}}}) {
        const char* const* xpm = FindIconXpm(id, drawn.design);
        if (!xpm)
            continue;
        const QPixmap design(xpm);
        for (int factor : drawn.factors)
            icon.addPixmap(BlowUp(design, factor));
    }
    return icon;
}
