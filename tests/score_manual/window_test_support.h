// Driving modal windows from a test: DoModal blocks in its own event loop, so
// the steps are queued to run inside that loop once the window is up.
#pragma once

#include "dialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Calls `open` (which runs the window's modal loop), runs `inside` while the
// window is showing, and returns what `open` returned. A window that `inside`
// leaves open is cancelled, so a failed check cannot hang the test.
inline int WhileOpen(CDialog& window, const std::function<int()>& open,
                     const std::function<void()>& inside)
{
    QTimer::singleShot(0, [&] {
        if (window.IsOpen())
            inside();
        if (window.IsOpen())
            window.EndDialog(IDCANCEL);
    });
    return open();
}

inline QAbstractButton* Button(const CDialog& window, int id)
{
    return qobject_cast<QAbstractButton*>(window.GetDlgItem(id));
}

inline void Click(const CDialog& window, int id)
{
    QTest::mouseClick(Button(window, id), Qt::LeftButton);
}

// Where a label paints its text, as QLabel works it out: the contents
// rectangle less the margin, and less the indent on the sides the text is
// aligned to (a framed label without an indent gets half an 'x').
inline QRect LabelTextArea(const QLabel& label)
{
    const int margin = label.margin();
    QRect area = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0)
        indent = QFontMetrics(label.font()).horizontalAdvance(u'x') / 2 - margin;
    const Qt::Alignment align = label.alignment();
    if (indent <= 0)
        return area;
    if (align & Qt::AlignLeft)
        area.setLeft(area.left() + indent);
    if (align & Qt::AlignRight)
        area.setRight(area.right() - indent);
    if (align & Qt::AlignTop)
        area.setTop(area.top() + indent);
    if (align & Qt::AlignBottom)
        area.setBottom(area.bottom() - indent);
    return area;
}

// True when the label's text, laid out with the label's own font, alignment
// and wrapping, lies wholly inside the area the label paints: no line cut at
// the right or the bottom. A closing line feed only adds an empty last line,
// which need not be visible.
inline bool TextFitsLabel(const QLabel& label)
{
    const QFontMetrics metrics(label.font());
    const int flags = int(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect area = LabelTextArea(label);
    QRect used = metrics.boundingRect(area, flags, label.text());
    if (label.text().endsWith(u'\n'))
        used.setBottom(used.bottom() - metrics.lineSpacing());
    return area.contains(used);
}

// Each test function runs in a fresh empty directory, where NumApp.dat lands.
class ScratchDirectory {
public:
    ScratchDirectory() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~ScratchDirectory() { QDir::setCurrent(previous_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }

private:
    QString previous_;
    QTemporaryDir dir_;
};
