// Reaching a window's controls as the player does, and reading its texts.
#pragma once

#include "dialogs/dialog.h"
#include "dialogs/dialog_controls.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

// A left click on the control with this id.
void Click(const CDialog& window, int id);

// A key pressed on whatever has the focus in the window, as the keyboard
// sends it (the window itself when no control has the focus).
void PressKey(const CDialog& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {});

// The ways a player ends a window.
enum class Closing { Button, Enter, Escape, CloseBox };

// Ends the window as the player would: a click on the button with this id,
// Enter or Escape on whatever has the focus, or the close box.
void CloseBy(const CDialog& window, Closing way, int buttonId = IDOK);

// What assistive technology reads for a widget (its accessible name), and
// whether it reads it as shown.
QString AccessibleName(QWidget* widget);
// Every name and description in the window's accessible tree, the window's
// own and its list lines included, that a speech engine would read badly: a
// full-width digit or letter, or 【 】. Each as "role: text".
QStringList UnspeakableAccessibleTexts(QWidget* window);
bool AccessiblyShown(QWidget* widget);

// A press where the player points, in the window's client coordinates, on
// whatever widget is there (the window's own surface when there is none).
void PressAt(const CDialog& window, QPoint client, Qt::MouseButton button);

// What the control with this id shows, read from the widget: a group box's
// title, a label's or a push button's text; empty when there is no such
// control.
QString ItemText(const CDialog& window, int id);

// The lines of the list box with this id, top to bottom; none when there is
// no such list box.
QStringList ListLines(const CDialog& window, int id);

// True when the label's text, laid out as the label paints it (its font, its
// contents rectangle, its alignment and wrapping), lies wholly inside that
// rectangle: no line cut at the right or the bottom. A closing line feed only
// adds an empty last line, which need not be visible.
bool TextFitsLabel(const StaticLabel& label);

// The static texts the window shows now, captions without an id included.
QList<const StaticLabel*> VisibleTexts(const CDialog& window);
