// The numbered resources: dialog templates, texts and the icon, as plain data.
// The dialog layer turns them into windows; nothing here depends on Qt.
#pragma once

#include <span>

// Template, text and icon numbers.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_GAME = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_SCORE = 129;
inline constexpr int IDD_MANUAL = 130;
// The message boxes' icons, at 32 pixels only.
inline constexpr int IDI_QUESTION = 32514;
inline constexpr int IDI_EXCLAMATION = 32515;

// The id of controls that nobody addresses (labels, frames).
inline constexpr int IDC_STATIC = -1;
// Ids the dialog layer gives a meaning: the button that ends a window as OK
// (also Enter's), the window's ending as a cancel (Escape, the close box),
// and the help command the help key sends to the main window.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int ID_HELP = 57670;

enum class ControlKind { PushButton, GroupBox, Label, ListBox, Icon };

// Style bits of a control; the dialog layer honours each one. A list box
// keeps the height its template gives (never rounded to whole lines) and
// tells its window nothing of its selection, so neither has a bit.
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kDefaultButton = 1u << 0,     // push button: the default button
    kFlat = 1u << 1,              // push button: flat face
    kTabStop = 1u << 2,           // push button, list box: Tab stops on it
    kHidden = 1u << 3,            // not visible at opening
    kCentered = 1u << 4,          // label: text centred
    kSunken = 1u << 5,            // label: sunken edge
    kWordWrap = 1u << 6,          // label: long lines wrap at word boundaries
    kNoPrefix = 1u << 7,          // label: '&' is shown, not an access key
    kBorder = 1u << 8,            // list box: a sunken border
    kVerticalScroll = 1u << 9,    // list box: a vertical scroll bar when the lines overflow
};

// Style bits of a dialog; the dialog layer honours each one. Every dialog
// is a popup window with a modal frame, shown when it runs, without minimise
// or maximise boxes, so none of these has a bit.
enum DialogStyle : unsigned {
    kCaption = 1u << 0,
    kSystemMenu = 1u << 1,     // a window menu
    kAppWindow = 1u << 2,      // its own taskbar button: opens without an owner
};

// One control, positions and sizes in dialog units. For an Icon the text is
// the icon's number in decimal ("128").
struct ControlTemplate {
    int id;
    ControlKind kind;
    unsigned style;
    const char* text;  // UTF-8
    int x, y, cx, cy;
};

struct DialogTemplate {
    int id;
    const char* caption;  // UTF-8
    int cx, cy;           // client size in dialog units
    const char* fontFace; // UTF-8
    int pointSize;
    unsigned style;
    std::span<const ControlTemplate> controls;  // template order = tab order
};

// nullptr when there is no such resource.
const DialogTemplate* FindDialogTemplate(int id);
const char* FindString(int id);                     // UTF-8
const char* const* FindIconXpm(int id, int size);   // size 32 or 16: XPM lines
