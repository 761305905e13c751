#include "dialogs/dialog.h"

#include "dialogs/announcement.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/dialog_units.h"
#include "dialogs/gdi.h"
#include "resources/resources.h"
#include "dialogs/win_app.h"
#include "dialogs/x11_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <vector>

namespace {

Qt::WindowFlags FlagsFor(unsigned style)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    if (style & kCaption)
        flags |= Qt::WindowTitleHint;
    if (style & kSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

bool IsWindowMenuKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
        || (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)
        || (key.key() == Qt::Key_Space && modifiers == Qt::AltModifier);
}

bool IsEnterKey(const QKeyEvent& key)
{
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    return enter && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsEscapeKey(const QKeyEvent& key)
{
    return key.key() == kCancelKey && key.modifiers() == Qt::NoModifier;
}

// What assistive technology reads for a control.
QString AccessibleNameOf(QWidget& widget)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(&widget);
    return control ? control->text(QAccessible::Name) : QString();
}

// The group box a control sits in; the smallest, when one frame holds another.
QGroupBox* FrameAround(const QWidget& control)
{
    QGroupBox* frame = nullptr;
    const auto groups = control.parentWidget()->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    for (QGroupBox* group : groups) {
        const QRect area = group->geometry();
        if (area.contains(control.geometry()) && (!frame || frame->geometry().contains(area)))
            frame = group;
    }
    return frame;
}

// Qt tells assistive technology of a list's current line as the list takes
// the focus, but before the list itself, so that Orca reads the list without
// the line the keys act on. The line is told again once the list has it.
void TellCurrentLineLater(QListWidget& list)
{
    QMetaObject::invokeMethod(&list, [&list] {
        if (!QAccessible::isActive() || !list.hasFocus() || list.currentRow() < 0)
            return;
        QAccessibleEvent focus(&list, QAccessible::Focus);
        focus.setChild(list.currentRow());
        QAccessible::updateAccessibility(&focus);
    }, Qt::QueuedConnection);
}

QListWidget* ListBox(const CDialog& dialog, int id)
{
    return qobject_cast<QListWidget*>(dialog.GetDlgItem(id));
}

}  // namespace

void CentreWindow(QWidget& window)
{
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    QMargins frame;
    QRect area;
    if (owner) {
        // The owner's place as the toolkit has taken it in, framed by the
        // frame the window manager last reported. The platform window's own
        // geometry is no place to start: it follows every raw configure
        // event, and while a window manager reparents a new window that can
        // be 1x1 at the origin or relative to the frame (KWin, right after
        // the game window's first paint).
        const QWindow* handle = owner->windowHandle();
        frame = handle ? handle->frameMargins() : QMargins();
        area = owner->geometry().marginsAdded(frame);
    } else if (const QScreen* screen = window.screen()) {
        area = screen->availableGeometry();
    }
    if (area.isEmpty())
        return;
    const QSize framed = window.size().grownBy(frame);
    const QPoint frameTopLeft = area.center() - QPoint(framed.width() / 2, framed.height() / 2) + QPoint(1, 1);
    window.move(frameTopLeft + QPoint(frame.left(), frame.top()));
}

// The window of one opening: the controls of the template, the keys a dialog
// answers itself, pointer presses on its surface and the window menu.
class CDialog::Window : public QDialog {
public:
    Window(CDialog& owner, const DialogTemplate& dialog, QWidget* parent);

    QWidget* item(int id) const;
    QWidget* firstTabStop() const;
    void end(int result);
    bool ended() const { return ended_; }
    void appendMenuEntry(int commandId, const QString& text) { menuEntries_.push_back({commandId, text}); }
    void showWindowMenu();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        int id;
        QWidget* widget;
    };
    struct MenuEntry {
        int commandId;  // 0 for a separator
        QString text;
    };

    void addControl(const ControlTemplate& control, const DialogUnits& units);
    bool offersKeysAt(const QObject* receiver) const;
    bool handleDialogKey(const QKeyEvent& key);

    CDialog& owner_;
    std::vector<Control> controls_;  // template order
    std::vector<MenuEntry> menuEntries_;
    bool ended_ = false;
};

CDialog::Window::Window(CDialog& owner, const DialogTemplate& dialog, QWidget* parent)
    : QDialog(parent, FlagsFor(dialog.style)), owner_(owner)
{
    setWindowTitle(QString::fromUtf8(dialog.caption));
    setFont(DialogFont(dialog));
    const DialogUnits units = DialogUnits::ForFont(font());
    for (const ControlTemplate& control : dialog.controls)
        addControl(control, units);
    setFixedSize(units.ToPixels(0, 0, dialog.cx, dialog.cy).size());
    installEventFilter(this);  // keys while no control has the focus
}

void CDialog::Window::addControl(const ControlTemplate& control, const DialogUnits& units)
{
    QWidget* widget = CreateControl(control, units, this);
    if (!widget)
        return;
    const int id = control.id;
    controls_.push_back({id, widget});
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        connect(button, &QAbstractButton::clicked, this, [this, id] { owner_.SendCommand(id); });
    if (auto* label = dynamic_cast<StaticLabel*>(widget)) {
        label->setColourRequest(
            [this, id](CtlColor& colour) { owner_.OnCtlColor(colour, id); });
    }
    if (widget->focusPolicy() != Qt::NoFocus)
        widget->installEventFilter(this);
}

QWidget* CDialog::Window::item(int id) const
{
    if (id == IDC_STATIC)
        return nullptr;
    for (const Control& control : controls_) {
        if (control.id == id)
            return control.widget;
    }
    return nullptr;
}

QWidget* CDialog::Window::firstTabStop() const
{
    for (const Control& control : controls_) {
        QWidget* widget = control.widget;
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->isHidden())
            return widget;
    }
    return nullptr;
}

void CDialog::Window::end(int result)
{
    ended_ = true;
    done(result);
}

bool CDialog::Window::handleDialogKey(const QKeyEvent& key)
{
    if (IsEnterKey(key)) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            owner_.SendCommand(IDOK);
        return true;
    }
    if (IsEscapeKey(key)) {
        owner_.SendCommand(IDCANCEL);
        return true;
    }
    if (IsWindowMenuKey(key)) {
        showWindowMenu();
        return true;
    }
    return owner_.OnKeyDown(key);
}

// A key press goes to the focused control, or to the window itself while no
// control has the focus, and a key the control does not use comes on to the
// window. The dialog's keys are offered the press once, where it first
// arrives: at a control, or at the window only while the window itself has
// the focus, since a key that comes on from a control was offered there.
bool CDialog::Window::offersKeysAt(const QObject* receiver) const
{
    if (receiver != this)
        return true;
    const QWidget* focus = focusWidget();
    return !focus || focus == this;
}

bool CDialog::Window::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog's own keys come before the focused control sees them, so a
    // focused button cannot take Enter or Alt+Space as a press of its own.
    if (event->type() == QEvent::KeyPress && offersKeysAt(watched)
        && handleDialogKey(*static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::FocusIn) {
        if (auto* list = qobject_cast<QListWidget*>(watched))
            TellCurrentLineLater(*list);
    }
    return QDialog::eventFilter(watched, event);
}

void CDialog::Window::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        CentreWindow(*this);
        NameDesktopEntry(*this);
    }
}

void CDialog::Window::closeEvent(QCloseEvent* event)
{
    // Only the window decides whether the close box ends it; if it does, the
    // window is already hidden by EndDialog.
    event->ignore();
    if (!ended_)
        owner_.OnCancel();
}

void CDialog::Window::mousePressEvent(QMouseEvent* event)
{
    const QPoint client = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        owner_.OnLButtonDown(client);
    else if (event->button() == Qt::RightButton)
        owner_.OnRButtonDown(client);
    QDialog::mousePressEvent(event);
}

void CDialog::Window::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        owner_.OnActivate(isActiveWindow());
}

void CDialog::Window::showWindowMenu()
{
    QMenu menu(this);
    auto addItem = [&menu](int commandId, const QString& text) {
        menu.addAction(text)->setData(commandId);
    };
    addItem(SC_MOVE, QStringLiteral("移動(&M)"));
    addItem(SC_CLOSE, QStringLiteral("閉じる(&C)\tAlt+F4"));
    for (const MenuEntry& entry : menuEntries_) {
        if (entry.commandId == 0)
            menu.addSeparator();
        else
            addItem(entry.commandId, entry.text);
    }
    // Opened from the keyboard, the menu stands on its first item, as Down
    // puts it: a screen reader then reads the menu's opening with that item,
    // which has the focus. (A menu shown with no item chosen is silent.)
    QTimer::singleShot(0, &menu, [&menu] {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(&menu, &down);
    });
    if (QAction* chosen = menu.exec(mapToGlobal(QPoint(0, 0))))
        owner_.OnSysCommand(chosen->data().toInt());
}

CDialog::CDialog(int templateId) : templateId_(templateId) {}

CDialog::~CDialog() = default;

int CDialog::DoModal()
{
    const DialogTemplate* dialog = FindDialogTemplate(templateId_);
    if (!dialog || window_)
        return -1;
    // A window with a taskbar button of its own stacks on no other window.
    QWidget* owner = (dialog->style & kAppWindow) ? nullptr : AfxGetApp()->OwnerWindow();
    window_ = std::make_unique<Window>(*this, *dialog, owner);
    if (OnInitDialog() && !window_->ended()) {
        if (QWidget* first = window_->firstTabStop())
            first->setFocus(Qt::TabFocusReason);
    }
    if (!window_->ended()) {
        window_->exec();
        CWinApp::ReturnFocusTo(window_->parentWidget());
    }
    const int result = window_->result();
    window_.reset();
    return result;
}

void CDialog::EndDialog(int result)
{
    if (window_)
        window_->end(result);
}

bool CDialog::IsOpen() const
{
    return window_ && !window_->ended();
}

void CDialog::SendCommand(int id)
{
    for (const CommandEntry& entry : MessageMap()) {
        if (entry.first <= id && id <= entry.last) {
            entry.invoke(*this, id);
            return;
        }
    }
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

QWidget* CDialog::GetDlgItem(int id) const
{
    return window_ ? window_->item(id) : nullptr;
}

void CDialog::SetDlgItemText(int id, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
        label->setText(text);
}

void CDialog::ShowItem(int id, bool show)
{
    if (QWidget* widget = GetDlgItem(id))
        widget->setVisible(show);
}

void CDialog::EnableItem(int id, bool enable)
{
    QWidget* widget = GetDlgItem(id);
    if (!widget)
        return;
    const bool hadFocus = window_->focusWidget() == widget;
    widget->setEnabled(enable);
    // Qt would pass the focus on to the next control (the list, drawing a
    // focus frame on a line nobody chose); the window itself keeps it, so
    // Enter then means command 1 as with no button focused.
    if (hadFocus && !enable)
        window_->setFocus();
}

bool CDialog::IsItemEnabled(int id) const
{
    const QWidget* widget = GetDlgItem(id);
    return widget && widget->isEnabled();
}

void CDialog::MoveItem(int id, const QRect& pixels)
{
    if (QWidget* widget = GetDlgItem(id))
        widget->setGeometry(pixels);
}

QRect CDialog::ItemRect(int id) const
{
    const QWidget* widget = GetDlgItem(id);
    return widget ? widget->geometry() : QRect();
}

void CDialog::SetItemFont(int id, const CFont& font)
{
    if (QWidget* widget = GetDlgItem(id)) {
        widget->setFont(font.font());
        widget->update();
    }
}

void CDialog::InvalidateItem(int id)
{
    if (QWidget* widget = GetDlgItem(id))
        widget->update();
}

void CDialog::Invalidate()
{
    if (window_)
        window_->update();
}

// The window's paints wait as one posted update request; delivered now, it
// paints the waiting parts and puts them on the screen.
void CDialog::UpdateWindow()
{
    if (window_)
        QCoreApplication::sendPostedEvents(window_.get(), QEvent::UpdateRequest);
}

QString CDialog::GetDlgItemText(int id) const
{
    const auto* label = qobject_cast<const QLabel*>(GetDlgItem(id));
    return label ? label->text() : QString();
}

void CDialog::Announce(const QString& text)
{
    if (window_)
        AnnounceToAssistiveTechnology(*window_, text);
}

void CDialog::AnnounceItem(int id)
{
    if (QWidget* widget = GetDlgItem(id); widget && QAccessible::isActive())
        Announce(AccessibleNameOf(*widget));
}

void CDialog::SetFrameAccessibleName(int insideId, const QString& name)
{
    if (const QWidget* inside = GetDlgItem(insideId)) {
        if (QGroupBox* frame = FrameAround(*inside); frame && frame->accessibleName() != name)
            frame->setAccessibleName(name);
    }
}

void CDialog::AnnounceFrame(int insideId)
{
    if (const QWidget* inside = GetDlgItem(insideId)) {
        if (QGroupBox* frame = FrameAround(*inside); frame && QAccessible::isActive())
            Announce(AccessibleNameOf(*frame));
    }
}

bool CDialog::ItemHasFocus(int id) const
{
    const QWidget* widget = GetDlgItem(id);
    return widget && window_->focusWidget() == widget;
}

void CDialog::GotoDlgCtrl(int id)
{
    if (QWidget* widget = GetDlgItem(id))
        widget->setFocus(Qt::TabFocusReason);
}

void CDialog::SetItemAccessibleName(int id, const QString& name)
{
    QWidget* widget = GetDlgItem(id);
    if (!widget || widget->accessibleName() == name)
        return;
    widget->setAccessibleName(name);
}

void CDialog::SetAccessibleDescription(const QString& description)
{
    if (window_)
        window_->setAccessibleDescription(description);
}

void CDialog::SetItemAccessibleDescription(int id, const QString& description)
{
    if (QWidget* widget = GetDlgItem(id))
        widget->setAccessibleDescription(description);
}

void CDialog::SetItemToolTip(int id, const QString& tip)
{
    if (QWidget* widget = GetDlgItem(id))
        widget->setToolTip(tip);
}

void CDialog::ListAddString(int id, const QString& line, const QString& spoken)
{
    QListWidget* list = ListBox(*this, id);
    if (!list)
        return;
    auto item = std::make_unique<QListWidgetItem>(line);
    if (!spoken.isEmpty())
        item->setData(Qt::AccessibleTextRole, spoken);
    list->addItem(item.release());  // the list owns its items
}

void CDialog::ListReset(int id)
{
    if (QListWidget* list = ListBox(*this, id))
        list->clear();
}

void CDialog::SetIcon(const QIcon& icon)
{
    if (window_)
        window_->setWindowIcon(icon);
}

void CDialog::AppendMenuSeparator()
{
    if (window_)
        window_->appendMenuEntry(0, {});
}

void CDialog::AppendMenuItem(int commandId, const QString& text)
{
    if (window_)
        window_->appendMenuEntry(commandId, text);
}

QDialog* CDialog::window() const
{
    return window_.get();
}

void CDialog::OnCtlColor(CtlColor&, int) {}

void CDialog::OnLButtonDown(QPoint) {}

void CDialog::OnRButtonDown(QPoint) {}

bool CDialog::OnKeyDown(const QKeyEvent&) { return false; }

void CDialog::OnActivate(bool) {}

void CDialog::OnSysCommand(int commandId)
{
    if (!window_)
        return;
    switch (commandId & 0xFFF0) {
    case SC_MOVE:
        if (QWindow* handle = window_->windowHandle())
            handle->startSystemMove();
        break;
    case SC_CLOSE:
        window_->close();
        break;
    default:
        break;
    }
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
