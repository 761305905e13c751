// Fonts and brushes for the game's windows.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

// A font made from a cell height, an average character width and a weight,
// all in pixels / 100–900, and a face name. The width is honoured by
// stretching the face. Japanese face names that this desktop lacks resolve
// to the IPA gothic fonts (InstallFontSubstitutions).
class CFont {
public:
    void CreateFont(int height, int width, int weight, const QString& face);
    void DeleteObject();
    bool IsValid() const { return valid_; }
    const QFont& font() const { return font_; }

private:
    QFont font_;
    bool valid_ = false;
};

// A brush of one plain colour.
class CBrush {
public:
    CBrush() = default;
    explicit CBrush(QColor colour) { CreateSolidBrush(colour); }
    void CreateSolidBrush(QColor colour) { brush_ = QBrush(colour); }
    void DeleteObject() { brush_ = QBrush(); }
    const QBrush& brush() const { return brush_; }

private:
    QBrush brush_;
};

// Maps "ＭＳ　ゴシック", "ＭＳ ゴシック" to IPAGothic and "ＭＳ Ｐゴシック" to
// IPAPGothic. Called once by CWinApp at start-up.
void InstallFontSubstitutions();

// An icon resource's 32 and 16 pixel bitmaps and, blown up from them, 64,
// 128, 256 (from 32) and 48 (from 16); null when there is no such icon.
QIcon IconFromResource(int id);

// The design with every pixel repeated factor × factor times.
QPixmap BlowUp(const QPixmap& design, int factor);
