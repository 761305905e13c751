// The controls a dialog template is made of, and the builder that makes
// them from a template row.
#pragma once

#include "dialog.h"

#include <QLabel>
#include <QPushButton>

#include <functional>

struct ControlTemplate;
struct DialogUnits;

// A static text that paints itself so its window can colour it: the window
// is asked before every paint. Text is centred or left-aligned at the top,
// as classic static text is.
class StaticLabel : public QLabel {
public:
    using ColourRequest = std::function<void(CtlColor&)>;

    StaticLabel(const QString& text, unsigned style, QWidget* parent);
    void setColourRequest(ColourRequest request) { colourRequest_ = std::move(request); }
    // How the text is laid out in contentsRect(): alignment, wrapping, '&'.
    int textFlags() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The box a single line is drawn in so that none of its ink is cut.
    QRect inkInside(const QRect& box, const QFontMetrics& metrics);

    struct InkKey {
        QString text;
        QFont font;
        QSize box;
        bool operator==(const InkKey&) const = default;
    };

    unsigned style_;
    ColourRequest colourRequest_;
    InkKey inkKey_;
    int inkShift_ = 0;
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
