#include "dialogs/win_app.h"

#include "dialogs/announcement.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_units.h"
#include "dialogs/gdi.h"
#include "dialogs/x11_window.h"
#include "resources/resources.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>

namespace {

bool IsHelpKey(const QKeyEvent& key)
{
    constexpr Qt::KeyboardModifiers kChords = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return key.key() == kHelpKey && !(key.modifiers() & kChords);
}

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    return icon == MessageIcon::Question ? QMessageBox::Question : QMessageBox::Warning;
}

// The game's own look where a platform theme (GTK's on GNOME and XFCE) would
// otherwise restyle the message boxes: buttons in the order they are added,
// はい before いいえ, and the game's own message icons.
class GameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override
    {
        if (pixmap == SP_MessageBoxQuestion)
            return IconFromResource(IDI_QUESTION);
        if (pixmap == SP_MessageBoxWarning)
            return IconFromResource(IDI_EXCLAMATION);
        return QProxyStyle::standardIcon(pixmap, option, widget);
    }
};

// A message box centred over its owner once it has sized itself to its text.
// A box that opens just after its owner's first paint may see the owner in
// transit, while the window manager reparents it (under KWin, at the frame's
// origin for a moment): until the box is on the screen it follows the
// owner's moves to where the owner comes to rest.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) {
            CentreWindow(*this);
            NameDesktopEntry(*this);
            if (QWidget* owner = ownerWindow())
                owner->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == ownerWindow() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            if (windowHandle() && windowHandle()->isExposed())
                watched->removeEventFilter(this);
            else
                CentreWindow(*this);
        }
        return QMessageBox::eventFilter(watched, event);
    }

private:
    QWidget* ownerWindow() const { return parentWidget() ? parentWidget()->window() : nullptr; }
};

int ShowMessageBox(const MessageBoxRequest& request, QWidget* owner)
{
    CentredMessageBox box(BoxIcon(request.icon), request.title, request.text, QMessageBox::NoButton, owner);
    // The game's dialog font, not the desktop's, whose size the box was not
    // laid out for.
    if (const DialogTemplate* game = FindDialogTemplate(IDD_GAME))
        box.setFont(DialogFont(*game));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Orca 48 reads a Qt 6.8 message box as an alert by its title alone,
    // without the text it shows, which Orca 43 reads with Qt 6.4: the text is
    // announced once the box is up. Heard in orca_test.sh.
    QTimer::singleShot(0, &box, [&box, text = request.text] { AnnounceToAssistiveTechnology(box, text); });
#endif
    QPushButton* yes = nullptr;
    if (request.buttons == MessageButtons::YesNo) {
        yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
    } else {
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    box.exec();
    CWinApp::ReturnFocusTo(owner);
    if (request.buttons == MessageButtons::Ok)
        return IDOK;
    return box.clickedButton() == yes ? IDYES : IDNO;
}

}  // namespace

CWinApp::CWinApp(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallFontSubstitutions();
    // An application-wide filter, because shortcuts do not fire while a
    // nested modal window is open and F1 must work in every window.
    installEventFilter(this);
}

CWinApp::~CWinApp() = default;

int CWinApp::Run()
{
    InitInstance();
    return 0;
}

QString CWinApp::Title() const
{
    return QFileInfo(applicationFilePath()).fileName();
}

QWidget* CWinApp::OwnerWindow() const
{
    if (QWidget* modal = activeModalWidget())
        return modal;
    if (mainWindow_ && mainWindow_->IsOpen())
        return mainWindow_->window();
    return nullptr;
}

// Closing a modal window leaves the X input focus to the window manager; with
// none it falls to the root window and no key reaches the game until the
// pointer moves over it. The owner asks for the focus back itself, which a
// window manager grants as it would have done anyway.
void CWinApp::ReturnFocusTo(QWidget* owner)
{
    if (owner && owner->isVisible())
        owner->activateWindow();
}

void CWinApp::Enable3dControlsStatic()
{
    QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"));
    if (!windows)
        return;
    auto* style = new GameStyle(windows);  // takes the Windows style over
    setStyle(style);                        // the application takes ownership
    setPalette(style->standardPalette());
}

QIcon CWinApp::LoadIcon(int id) const
{
    return IconFromResource(id);
}

QString CWinApp::LoadString(int id) const
{
    const char* text = FindString(id);
    return text ? QString::fromUtf8(text) : QString();
}

int CWinApp::MessageBox(const QString& text, MessageIcon icon, MessageButtons buttons)
{
    const MessageBoxRequest request{text, Title(), icon, buttons};
    if (messageBoxSeam_)
        return messageBoxSeam_(request);
    return ShowMessageBox(request, OwnerWindow());
}

bool CWinApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && IsHelpKey(*static_cast<QKeyEvent*>(event))
        && mainWindow_ && mainWindow_->IsOpen()) {
        mainWindow_->SendCommand(ID_HELP);
        return true;
    }
    return QApplication::eventFilter(watched, event);
}

CWinApp* AfxGetApp()
{
    return dynamic_cast<CWinApp*>(QCoreApplication::instance());
}

int AfxMessageBox(const QString& text, MessageIcon icon, MessageButtons buttons)
{
    return AfxGetApp()->MessageBox(text, icon, buttons);
}
