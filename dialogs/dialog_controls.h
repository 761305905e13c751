// The controls a dialog template is made of, and the builder that makes
// them from a template row.
#pragma once

#include "dialogs/dialog.h"

#include <QLabel>
#include <QPushButton>

#include <functional>

struct ControlTemplate;
struct DialogUnits;

// The font a control paints its text with. A bold or heavier weight that
// the font's family has no face for is drawn as classic GDI simulates it:
// the family's own face painted twice, the second time one pixel to the
// right, each glyph one pixel wider. Qt would thicken the outlines instead,
// which fills in small strokes such as the voicing mark of ブ. A family with
// a face of that weight is painted with it as it is.
struct PaintedFont {
    QFont font;
    bool overstrike = false;
};
PaintedFont PaintedFontFor(const QFont& requested);

// A static text that paints itself so its window can colour it: the window
// is asked before every paint. Text is centred or left-aligned at the top,
// as classic static text is. It has a meta-object of its own so that
// findChildren and qobject_cast, which go by the meta-object alone, tell it
// from a plain QLabel.
class StaticLabel : public QLabel {
    Q_OBJECT

public:
    using ColourRequest = std::function<void(CtlColor&)>;

    StaticLabel(const QString& text, unsigned style, QWidget* parent);
    void setColourRequest(ColourRequest request) { colourRequest_ = std::move(request); }
    // How the text is laid out in contentsRect(): alignment, wrapping, '&'.
    int textFlags() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    unsigned style_;
    ColourRequest colourRequest_;
    PaintedFont painted_;  // follows font()
};

// A push button whose flat form keeps a thin frame, so it still reads as a
// button rather than as text.
class DialogButton : public QPushButton {
public:
    DialogButton(const QString& text, unsigned style, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Creates the control of one template row as a child of parent, placed in
// pixels. Statics, group boxes and icons let pointer presses through to
// their window.
QWidget* CreateControl(const ControlTemplate& control, const DialogUnits& units, QWidget* parent);
