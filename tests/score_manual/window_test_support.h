// Driving modal windows from a test: DoModal blocks in its own event loop, so
// the steps are queued to run inside that loop once the window is up.
#pragma once

#include "dialog.h"
#include "dialog_controls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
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

// True when the label's text, laid out as the label paints it (its font, its
// contents rectangle, its alignment and wrapping), lies wholly inside that
// rectangle: no line cut at the right or the bottom. A closing line feed only
// adds an empty last line, which need not be visible.
inline bool TextFitsLabel(const StaticLabel& label)
{
    const QFontMetrics metrics(label.font());
    const QRect area = label.contentsRect();
    QRect used = metrics.boundingRect(area, label.textFlags(), label.text());
    if (label.text().endsWith(u'\n'))
        used.setBottom(used.bottom() - metrics.lineSpacing());
    return area.contains(used);
}

// The static texts the window shows now, captions without an id included.
inline QList<const StaticLabel*> VisibleTexts(const CDialog& window)
{
    QList<const StaticLabel*> shown;
    for (const StaticLabel* label : window.window()->findChildren<const StaticLabel*>()) {
        if (label->isVisibleTo(window.window()))
            shown.append(label);
    }
    return shown;
}

// Presses a key on whatever has the focus in the window, as the keyboard does.
inline void PressKey(const CDialog& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* focus = window.window()->focusWidget();
    QTest::keyClick(focus ? focus : window.window(), key, modifiers);
}

// What assistive technology reads for a widget.
inline QString AccessibleName(const QWidget* widget)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    return control ? control->text(QAccessible::Name) : QString();
}

inline bool AccessiblyShown(const QWidget* widget)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    return control && !control->state().invisible;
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
