// The application object over QApplication, message boxes and resources.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>

#include <functional>

class CDialog;

// The help key: without Shift, Ctrl or Alt it opens the main window's help
// (ID_HELP) from every window of the application.
inline constexpr Qt::Key kHelpKey = Qt::Key_F1;

enum class MessageIcon { Question, Exclamation };
enum class MessageButtons { Ok, YesNo };

struct MessageBoxRequest {
    QString text;
    QString title;
    MessageIcon icon;
    MessageButtons buttons;
};

class CWinApp : public QApplication {
public:
    CWinApp(int& argc, char** argv);
    ~CWinApp() override;

    // Runs InitInstance, in which the main window runs modally, and returns
    // 0: there is no event loop outside the modal windows.
    int Run();
    virtual void InitInstance() {}

    // The executable's file name: the title of every message box.
    QString Title() const;

    // The window that receives the help command (F1 in any window).
    void SetMainWindow(CDialog* window) { mainWindow_ = window; }
    // The owner of a window about to open: the topmost modal window, else the
    // open main window, else none. Nested windows thus stack on their owner.
    QWidget* OwnerWindow() const;
    // Gives the keyboard focus back to the owner of a modal window that has
    // just closed (see the definition for why).
    static void ReturnFocusTo(QWidget* owner);

    // One bevelled 3-D style for the whole application.
    void Enable3dControlsStatic();

    QIcon LoadIcon(int id) const;      // an icon resource at 16, 32, 48 and 64 pixels
    QString LoadString(int id) const;  // empty when there is no such text

    // Tests answer message boxes here: the seam sees the request and returns
    // IDOK, IDYES or IDNO. Without a seam a real box is shown.
    using MessageBoxSeam = std::function<int(const MessageBoxRequest&)>;
    void SetMessageBoxSeam(MessageBoxSeam seam) { messageBoxSeam_ = std::move(seam); }
    int MessageBox(const QString& text, MessageIcon icon, MessageButtons buttons);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDialog* mainWindow_ = nullptr;
    MessageBoxSeam messageBoxSeam_;
};

// The running application object (the QApplication is a CWinApp).
CWinApp* AfxGetApp();
int AfxMessageBox(const QString& text, MessageIcon icon, MessageButtons buttons);
