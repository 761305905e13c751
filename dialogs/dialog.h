// Modal dialogs built from numbered templates, over Qt Widgets.
//
// A window derives from CDialog, binds its commands to handlers in a static
// table (MessageMap) and overrides the window messages it cares about:
//
//   const CommandEntry CScoreDlg::kMessageMap[] = {
//       OnCommand<&CScoreDlg::OnClear>(IDC_CLEAR),
//   };
#pragma once

#include "resources/resources.h"

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <type_traits>

class QDialog;
class QKeyEvent;
class QWidget;
class CDialog;
class CFont;

// Results and commands the layer knows, besides those the templates use
// (IDOK, IDCANCEL, ID_HELP: resources/resources.h).
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// The key that cancels a window, as its close box does.
inline constexpr Qt::Key kCancelKey = Qt::Key_Escape;
// Window-menu commands of the standard entries.
inline constexpr int SC_MOVE = 0xF010;
inline constexpr int SC_CLOSE = 0xF060;

// One row of a window's command table: ids first..last go to invoke.
struct CommandEntry {
    int first;
    int last;
    void (*invoke)(CDialog& dialog, int id);
};

namespace detail {
template <class T> struct HandlerClass;
template <class C> struct HandlerClass<void (C::*)()> { using type = C; };
template <class C> struct HandlerClass<void (C::*)(int)> { using type = C; };
}  // namespace detail

// Binds one command id to a handler `void Dlg::Handler()`, or to
// `void Dlg::Handler(int id)`, which is told the id.
template <auto Handler>
constexpr CommandEntry OnCommand(int id)
{
    using Dlg = typename detail::HandlerClass<decltype(Handler)>::type;
    if constexpr (std::is_invocable_v<decltype(Handler), Dlg&, int>)
        return {id, id, [](CDialog& dialog, int command) { (static_cast<Dlg&>(dialog).*Handler)(command); }};
    else
        return {id, id, [](CDialog& dialog, int) { (static_cast<Dlg&>(dialog).*Handler)(); }};
}

// Binds the ids first..last to a handler `void Dlg::Handler(int id)`.
template <auto Handler>
constexpr CommandEntry OnCommandRange(int first, int last)
{
    using Dlg = typename detail::HandlerClass<decltype(Handler)>::type;
    return {first, last, [](CDialog& dialog, int id) { (static_cast<Dlg&>(dialog).*Handler)(id); }};
}

// What a window decides before a static control paints. Untouched fields keep
// the default look.
struct CtlColor {
    std::optional<QColor> textColor;
    bool transparent = false;          // text drawn without its own background
    std::optional<QBrush> background;  // fills the control's face
};

// Places a window that is about to be shown (from its showEvent, once its
// size is final) with its centre on its owner's centre, frames included, or
// on the centre of the screen when it has no visible owner. A window
// manager's frame is known only once a window has one: the owner's frame
// stands in for this window's, and a first window is centred without one.
void CentreWindow(QWidget& window);

class CDialog {
public:
    explicit CDialog(int templateId);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Builds the window from its template, calls OnInitDialog, runs a nested
    // modal loop and returns how the window ended (IDOK, IDCANCEL, ...).
    // The window's owner is the topmost modal window, else the open main
    // window; none for a window with its own taskbar button (kAppWindow).
    // -1 when the template is missing or this window is open already (it is
    // never opened on top of itself).
    int DoModal();
    void EndDialog(int result);
    bool IsOpen() const;

    // Delivers a command as a button press would: the window's table first,
    // then the defaults (IDOK → OnOK, IDCANCEL → OnCancel).
    void SendCommand(int id);

    // Controls by id; valid while the window is open.
    QWidget* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const QString& text);  // a static's text
    void ShowItem(int id, bool show);
    void EnableItem(int id, bool enable);
    bool IsItemEnabled(int id) const;  // false when there is no such control
    void MoveItem(int id, const QRect& pixels);  // in client coordinates
    QRect ItemRect(int id) const;                // in client coordinates
    void SetItemFont(int id, const CFont& font); // redraws
    void InvalidateItem(int id);                 // repaint without erasing
    void Invalidate();                           // the whole window
    // Paints what waits to be painted now, not when the loop next comes
    // round to it: for work that must follow what the window shows.
    void UpdateWindow();
    QString GetDlgItemText(int id) const;        // a static's text
    // Words for assistive technology alone, read out at once: a screen
    // reader speaks them while its point of focus stays on the control with
    // the keyboard focus, and the screen does not change.
    void Announce(const QString& text);
    // What assistive technology reads for a control (its name), so read out.
    void AnnounceItem(int id);
    // The same for the group box that frames a control, and what it reads.
    void SetFrameAccessibleName(int insideId, const QString& name);
    void AnnounceFrame(int insideId);
    // Whether a control has the window's keyboard focus (which it keeps while
    // another window is active), and a move of that focus as Tab makes one.
    bool ItemHasFocus(int id) const;
    void GotoDlgCtrl(int id);
    // What assistive technology reads for a control, set without changing
    // what the screen shows.
    void SetItemAccessibleName(int id, const QString& name);
    void SetAccessibleDescription(const QString& description);  // the window's
    void SetItemAccessibleDescription(int id, const QString& description);  // else the tooltip
    // The tip shown while the pointer rests on a control.
    void SetItemToolTip(int id, const QString& tip);

    // List boxes.
    // A line, and what assistive technology reads for it when that differs.
    void ListAddString(int id, const QString& line, const QString& spoken = {});
    void ListReset(int id);

    // Window icon (large and small), and the window menu's own items, appended
    // after the standard entries.
    void SetIcon(const QIcon& icon);
    void AppendMenuSeparator();
    void AppendMenuItem(int commandId, const QString& text);

    QDialog* window() const;  // the open window, or nullptr

protected:
    virtual bool OnInitDialog() { return true; }
    // Asked before each static control (result box, digit boxes, labels)
    // paints; the only controls that ask.
    virtual void OnCtlColor(CtlColor& colour, int controlId);
    // Presses on the window's surface, statics, group boxes and greyed push
    // buttons included, in the window's client coordinates.
    virtual void OnLButtonDown(QPoint client);
    virtual void OnRButtonDown(QPoint client);
    // A window-menu item; the standard entries' commands (SC_MOVE, SC_CLOSE)
    // get their default processing here.
    virtual void OnSysCommand(int commandId);
    // The window became the active one (it has the keyboard), or stopped
    // being it, as when a message box opens over it.
    virtual void OnActivate(bool active);
    // A key pressed in the window, whichever of its controls has the focus,
    // after the keys every dialog answers itself (Enter, Escape, the window
    // menu's keys) and before the focused control sees it; asked once per
    // press, also for a key the control then leaves to the window. True when
    // the window used the key.
    virtual bool OnKeyDown(const QKeyEvent& key);
    virtual void OnOK();      // default: EndDialog(IDOK)
    virtual void OnCancel();  // default: EndDialog(IDCANCEL); Escape, close box
    virtual std::span<const CommandEntry> MessageMap() const { return {}; }

private:
    class Window;
    friend class Window;
    int templateId_;
    std::unique_ptr<Window> window_;
};
