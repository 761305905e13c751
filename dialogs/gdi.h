// Fonts and brushes for the game's windows.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

// A font made from a cell height and an average character width, both
// positive and in pixels, a weight (100–900) and a face name. The width is
// honoured by stretching the face. Japanese face names that this desktop
// lacks resolve to the IPA gothic fonts (InstallFontSubstitutions).
class CFont {
public:
    void CreateFont(int height, int width, int weight, const QString& face);
    const QFont& font() const { return font_; }

private:
    QFont font_;
};

// A brush of one plain colour.
class CBrush {
public:
    void CreateSolidBrush(QColor colour) { brush_ = QBrush(colour); }
    const QBrush& brush() const { return brush_; }

private:
    QBrush brush_;
};

// The families the windows' Japanese face names resolve to.
inline constexpr char kGothicFamily[] = "IPAGothic";
inline constexpr char kProportionalGothicFamily[] = "IPAPGothic";

// The family the windows draw a face name of a template or of CFont in: the
// face's substitute, named as the font database lists it. The database
// lists a family by one of its names, the one the locale puts first
// ("IPAゴシック" for IPAGothic under a Japanese locale), and a font asked for
// by another name would take fontconfig resolving it as an alias.
QString FamilyForFace(const QString& face);

// Maps "ＭＳ　ゴシック", "ＭＳ ゴシック" to IPAGothic and "ＭＳ Ｐゴシック" to
// IPAPGothic. Called once by CWinApp at start-up.
void InstallFontSubstitutions();

// An icon resource's 32 and 16 pixel bitmaps and, blown up from them, 64
// (from 32) and 48 (from 16); null when there is no such icon.
QIcon IconFromResource(int id);
