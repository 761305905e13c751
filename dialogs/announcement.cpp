#include "dialogs/announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <QtGlobal>

// A screen reader's point of focus must stay where the keyboard is: "where
// am I" then names the control that Space and Enter act on. A focus event
// sent for a changed control, which Orca would read, moves Orca's point of
// focus there instead (tests/game_window/orca_test.sh asks "where am I"
// after each kind of step and fails when the answer is not the keyboard's
// control). A change of a name is read by neither Orca 43 nor Orca 48
// unless the control has the focus, and an alert or a status message by
// neither. What each Qt offers that Orca reads once, without moving:
//
// - Qt 6.8 and later: an announcement event, which Orca 48 speaks as the
//   bare text.
// - Qt 6.4 (Debian 12, Orca 43): a control whose role is "notification",
//   shown with the text as its name; Orca speaks a notification when it
//   becomes showing.

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

void AnnounceToAssistiveTechnology(QWidget& window, const QString& text)
{
    if (!QAccessible::isActive() || text.isEmpty())
        return;
    QAccessibleAnnouncementEvent announcement(&window, text);
    QAccessible::updateAccessibility(&announcement);
}

#else

namespace {

constexpr char kHolderName[] = "numapp-announcements";

// A widget of no size that never takes the focus or a pointer press, with
// the accessible role given. The accessible object is made here, before any
// client asks for one, so that Qt's cache hands out this one and deletes it
// with the widget.
QWidget* InvisibleWidget(QWidget& parent, QAccessible::Role role)
{
    auto* widget = new QWidget(&parent);  // owned by its parent, as every control is
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setGeometry(0, 0, 0, 0);
    QAccessible::registerAccessibleInterface(new QAccessibleWidget(widget, role));
    return widget;
}

// Orca speaks a notification after the names of the windows and panels it
// sits in, and a dialog's with every label of the dialog; it stops at a
// tooltip. The notification therefore sits in a holder whose role is a
// tooltip's, which is shown once and never again, so Orca has no tooltip to
// present.
QWidget& NotificationOf(QWidget& window)
{
    auto* holder = window.findChild<QWidget*>(QLatin1String(kHolderName), Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = InvisibleWidget(window, QAccessible::ToolTip);
        holder->setObjectName(QLatin1String(kHolderName));
        InvisibleWidget(*holder, QAccessible::Notification)->hide();
        holder->show();
    }
    return *holder->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

void AnnounceToAssistiveTechnology(QWidget& window, const QString& text)
{
    if (!QAccessible::isActive() || text.isEmpty() || !window.isVisible())
        return;
    QWidget& notification = NotificationOf(window);
    notification.hide();
    notification.setAccessibleName(text);
    notification.show();
}

#endif
