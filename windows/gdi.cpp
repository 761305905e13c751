#include "gdi.h"

#include "resources.h"

#include <QFontMetrics>
#include <QPixmap>

#include <algorithm>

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
    const QString gothic = QStringLiteral("IPAGothic");
    QFont::insertSubstitution(QStringLiteral("ＭＳ　ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}

QIcon IconFromResource(int id)
{
    QIcon icon;
    for (int size : {32, 16}) {
        if (const char* const* xpm = FindIconXpm(id, size))
            icon.addPixmap(QPixmap(xpm));
    }
    return icon;
}
