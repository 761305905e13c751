#include "gdi.h"

#include "resources.h"

#include <QFontMetrics>
#include <QPixmap>

#include <algorithm>
#include <initializer_list>

namespace {

// The design with every pixel repeated factor × factor times.
QPixmap BlowUp(const QPixmap& design, int factor)
{
    return design.scaled(design.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace

void CFont::CreateFont(int height, int width, int weight, const QString& face)
{
    // The substitute is named directly: asked for a face it lacks, Qt first
    // searches every fallback font for it, several milliseconds per font.
    QFont font(QFont::substitute(face));
    font.setPixelSize(height);
    font.setWeight(QFont::Weight(weight));
    // Stretch the face until its average character is as wide as asked.
    const int natural = QFontMetrics(font).averageCharWidth();
    if (natural > 0)
        font.setStretch(std::clamp(width * 100 / natural, 1, 4000));
    font_ = font;
}

void CFont::DeleteObject()
{
    font_ = QFont();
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
