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
    struct Drawn {
        int design;
        std::initializer_list<int> factors;
    };
    QIcon icon;
    for (const Drawn& drawn : {Drawn{32, {1, 2, 4, 8}}, Drawn{16, {1, 3}}}) {
        const char* const* xpm = FindIconXpm(id, drawn.design);
        if (!xpm)
            continue;
        const QPixmap design(xpm);
        for (int factor : drawn.factors)
            icon.addPixmap(BlowUp(design, factor));
    }
    return icon;
}
