// The start-up checks: the line for a missing display, the message output
// while the application object is made, and the refusal without fonts.
#include "record/file_descriptor.h"
#include "dialogs/dialog.h"
#include "tests/support/scratch_dir.h"
#include "app/start_up.h"
#include "tests/support/test_main.h"
#include "dialogs/win_app.h"

#include <QLoggingCategory>
#include <QTest>

#include <cstring>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Categories the toolkit warns in while it fails to open a display.
Q_LOGGING_CATEGORY(lcXcb, "qt.qpa.xcb")
Q_LOGGING_CATEGORY(lcPlugin, "qt.qpa.plugin")

namespace {

// What a message handler installed by the test has received.
QStringList& Received()
{
    // Made on first use and kept for the whole program, so a test has to clear it before it counts
    // on the contents.
    static QStringList received;
    return received;
}

// Qt takes a plain function pointer as message handler, which cannot carry captures; the messages
// therefore go to the list behind Received().
void RecordingHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    Received() << message;
}

// A Unix socket bound at `path`; listening, it is a compositor's socket,
// not listening it is one left behind by a compositor that has gone.
FileDescriptor BoundSocket(const QByteArray& path, bool listening)
{
    // The caller owns the returned descriptor and must keep it while the socket is to answer.
    // Closing it ends the listening but leaves the socket's file in the directory.
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path has no room for its NUL, which Linux allows
    // when binding: a compositor can make a socket libwayland cannot name.
    if (std::size_t(path.size()) > sizeof address.sun_path)
        qFatal("no socket can be bound at %s", path.constData());
    // Copies the path without a NUL. After a shorter path the zeroed rest of sun_path ends it; a
    // path that fills the array stays unterminated.
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    // Nobody accepts on these sockets. A listening one still lets a client connect, as the
    // connection waits in the backlog of 4; one that is only bound refuses it.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || (listening && ::listen(socket.get(), 4) != 0))
        qFatal("cannot make the socket %s", path.constData());
    return socket;
}

// A path of `length` bytes in `dir`, the name padded out with 'x'.
QByteArray PathOfLength(const QByteArray& dir, qsizetype length)
{
    // The 1 is for the slash: with a directory of 20 bytes and a length of 107, the name gets 86
    // letters, and 20 + 1 + 86 = 107. The length has to exceed the directory's by at least two to
    // leave a name.
    return dir + '/' + QByteArray(length - dir.size() - 1, 'x');
}

}  // namespace

// The environment's values are mostly handed to the checks as arguments, so the rows can describe
// other machines without touching this process's variables. The font test and the offscreen test
// are the ones that ask the real machine.
class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void noDisplayLineNamesWhatWasTried_data();
    void noDisplayLineNamesWhatWasTried();
    void waylandCompositorAnswersWhereLibwaylandLooks_data();
    void waylandCompositorAnswersWhereLibwaylandLooks();
    void platformsLeaveOutWaylandWhenNoCompositorAnswers_data();
    void platformsLeaveOutWaylandWhenNoCompositorAnswers();
    void toolkitArgumentsCarryOnlyTheChoice();
    void onlyTheToolkitsDefaultNoticesAreHeldBack_data();
    void onlyTheToolkitsDefaultNoticesAreHeldBack();
    void guardHoldsBackPlatformWarningsAndRestoresTheHandler();
    void thisMachineHasTheJapaneseFonts();
    void refusalWithoutFontsNamesThePackage_data();
    void refusalWithoutFontsNamesThePackage();
    void scaleFactorMustBeANumberAboveZero_data();
    void scaleFactorMustBeANumberAboveZero();
    void windowMustFitAScreen_data();
    void windowMustFitAScreen();
    void offscreenWindowFitsItsScreen();
    void minimalPlatformFirstIsRefused_data();
    void minimalPlatformFirstIsRefused();
};

void StartUpTest::noDisplayLineNamesWhatWasTried_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QString>("line");

    // The common ending of the expected lines. In the rows, + binds tighter than <<, so it joins
    // the text before the cell is added.
    const QString needs = QStringLiteral("; 数当てゲーム needs a graphical desktop to run");
    // A default-made QByteArray is null, which stands for a variable that is not set.
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray()
                                 << "numapp: cannot open a graphical display (DISPLAY is not set)" + needs;
    // QByteArray("") is empty but not null, so the function receives an empty string here and must
    // give the same line as for an unset variable.
    QTest::newRow("empty counts as unset") << QByteArray("") << QByteArray("") << QByteArray("")
                                           << "numapp: cannot open a graphical display (DISPLAY is not set)" + needs;
    QTest::newRow("X display") << QByteArray(":99") << QByteArray() << QByteArray()
                               << "numapp: cannot open the graphical display \":99\"" + needs;
    // With both set, the line names the X display and leaves the Wayland one out.
    QTest::newRow("X display before Wayland") << QByteArray(":1") << QByteArray("wayland-0") << QByteArray()
                                              << "numapp: cannot open the graphical display \":1\"" + needs;
    QTest::newRow("Wayland only") << QByteArray() << QByteArray("wayland-0") << QByteArray()
                                  << "numapp: cannot open the Wayland display \"wayland-0\"" + needs;
    QTest::newRow("platform asked for")
        << QByteArray(":0") << QByteArray() << QByteArray("nosuchplugin")
        << "numapp: cannot open the graphical display \":0\" through the Qt platform \"nosuchplugin\"" + needs;
}

void StartUpTest::noDisplayLineNamesWhatWasTried()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, platform);
    QFETCH(QString, line);

    // Turns a null array into nullptr, as getenv reports an unset variable. The test is needed
    // because constData() of a null array points to an empty string. The pointer stays good while
    // the fetched array lives.
    auto valueOf = [](const QByteArray& value) { return value.isNull() ? nullptr : value.constData(); };
    QCOMPARE(QString::fromStdString(NoDisplayLine(valueOf(display), valueOf(wayland), valueOf(platform))), line);
}

// Each row names the variables as the environment would hold them; "@"
// stands for the scratch directory, "#live" for the descriptor of a
// listening socket and "#file" for that of a plain file, "#longest" for the
// name of a listening socket whose path, in "@", is as long as a socket's
// address can hold with its NUL, "#overlong" for one a byte longer, which
// libwayland cannot reach. A null value is unset.
void StartUpTest::waylandCompositorAnswersWhereLibwaylandLooks_data()
{
    QTest::addColumn<QByteArray>("socketFd");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("runtimeDir");
    QTest::addColumn<bool>("answers");

    const QByteArray unset;
    QTest::newRow("name in the runtime folder") << unset << QByteArray("live") << QByteArray("@") << true;
    // Without a display name the socket wayland-0 in the runtime folder is tried; the test makes
    // one listening there.
    QTest::newRow("wayland-0 by default") << unset << unset << QByteArray("@") << true;
    // An absolute path needs no runtime folder, whereas the bare name two rows down cannot be
    // found without one.
    QTest::newRow("absolute path without runtime folder") << unset << QByteArray("@/live") << unset << true;
    QTest::newRow("name without runtime folder") << unset << QByteArray("live") << unset << false;
    QTest::newRow("nothing set") << unset << unset << unset << false;
    QTest::newRow("no such socket") << unset << QByteArray("gone") << QByteArray("@") << false;
    // The socket's file exists but nothing listens on it, so finding the file is not enough: the
    // connection has to succeed.
    QTest::newRow("compositor gone, socket left") << unset << QByteArray("stale") << QByteArray("@") << false;
    QTest::newRow("a plain file") << unset << QByteArray("plain") << QByteArray("@") << false;
    // An empty name is not treated as unset here: it leads to the folder itself, not to wayland-0,
    // although that socket would answer.
    QTest::newRow("the runtime folder itself") << unset << QByteArray("") << QByteArray("@") << false;
    QTest::newRow("path too long for a socket")
        << unset << QByteArray("@/" + QByteArray(200, 'x')) << unset << false;
    QTest::newRow("longest path") << unset << QByteArray("@/#longest") << unset << true;
    QTest::newRow("longest path, by name") << unset << QByteArray("#longest") << QByteArray("@") << true;
    QTest::newRow("path a byte too long") << unset << QByteArray("@/#overlong") << unset << false;
    QTest::newRow("path a byte too long, by name") << unset << QByteArray("#overlong") << QByteArray("@") << false;
    // A handed-over descriptor goes before the name: "gone" does not exist, and the answer is
    // still yes.
    QTest::newRow("handed-over socket") << QByteArray("#live") << QByteArray("gone") << unset << true;
    // There is no falling back to the name either. The socket "live" would answer, yet the
    // unsuitable descriptor decides.
    QTest::newRow("handed-over file") << QByteArray("#file") << QByteArray("live") << QByteArray("@") << false;
    QTest::newRow("handed-over nothing") << QByteArray("9999") << QByteArray("live") << QByteArray("@") << false;
    // The whole text has to be a number; reading only the leading 3 would test a descriptor nobody
    // handed over.
    QTest::newRow("handed-over garbage") << QByteArray("3x") << QByteArray("live") << QByteArray("@") << false;
}

void StartUpTest::waylandCompositorAnswersWhereLibwaylandLooks()
{
    QFETCH(QByteArray, socketFd);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, runtimeDir);
    QFETCH(bool, answers);

    // Declared first and so destroyed last: the descriptors below are closed before the directory
    // is left.
    const ScratchDir scratch;
    QVERIFY(scratch.entered());
    const QByteArray dir = scratch.path().toLocal8Bit();
    const FileDescriptor live = BoundSocket(dir + "/live", true);
    const FileDescriptor wayland0 = BoundSocket(dir + "/wayland-0", true);
    // Kept open but never set to listen, which a client sees as a refused connection.
    const FileDescriptor stale = BoundSocket(dir + "/stale", false);
    const FileDescriptor plain(::open((dir + "/plain").constData(), O_CREAT | O_WRONLY, 0600));
    // A bare socket, neither bound nor connected; the row that hands it over expects an answer all
    // the same.
    const FileDescriptor handedOver(::socket(AF_UNIX, SOCK_STREAM, 0));
    constexpr qsizetype kSocketPathRoom = sizeof sockaddr_un::sun_path;
    // On Linux sun_path has 108 bytes, so this path has 107 and leaves one for the NUL. The next
    // one has 108 and leaves none, though it can still be bound.
    const QByteArray longest = PathOfLength(dir, kSocketPathRoom - 1);
    const QByteArray overlong = PathOfLength(dir, kSocketPathRoom);
    const FileDescriptor longestSocket = BoundSocket(longest, true);
    const FileDescriptor overlongSocket = BoundSocket(overlong, true);

    // Works on its own copy of the cell and replaces the markers with what this run created. A
    // null cell has to stay null, so that valueOf can still tell unset from empty.
    auto value = [&](QByteArray text) {
        text.replace("#live", QByteArray::number(handedOver.get()));
        text.replace("#file", QByteArray::number(plain.get()));
        // Cuts off the directory and the slash. "@/#longest" thus becomes the full path, and
        // "#longest" with "@" as runtime folder leads to the same socket.
        text.replace("#longest", longest.mid(dir.size() + 1));
        text.replace("#overlong", overlong.mid(dir.size() + 1));
        return text.replace('@', dir);
    };
    socketFd = value(socketFd);
    display = value(display);
    runtimeDir = value(runtimeDir);
    auto valueOf = [](const QByteArray& text) { return text.isNull() ? nullptr : text.constData(); };
    QCOMPARE(WaylandCompositorAnswers(valueOf(socketFd), valueOf(display), valueOf(runtimeDir)), answers);
}

void StartUpTest::platformsLeaveOutWaylandWhenNoCompositorAnswers_data()
{
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<bool>("waylandAnswers");
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<bool>("possible");
    QTest::addColumn<QString>("platforms");

    const QByteArray unset;
    const QByteArray x11(":0");
    // An empty platforms text together with a possible display means that the choice is left to
    // the toolkit.
    QTest::newRow("compositor answers") << unset << true << unset << x11 << true << "";
    QTest::newRow("compositor answers, Wayland asked") << QByteArray("wayland") << true << unset << x11 << true << "";
    // X11 is chosen even though DISPLAY is unset in this row; whether it opens is not decided
    // here.
    QTest::newRow("nothing asked") << unset << false << unset << unset << true << "xcb";
    QTest::newRow("empty asked") << QByteArray("") << false << unset << unset << true << "xcb";
    QTest::newRow("X11 asked") << QByteArray("xcb") << false << unset << unset << true << "xcb";
    QTest::newRow("offscreen asked") << QByteArray("offscreen") << false << unset << unset << true << "offscreen";
    QTest::newRow("Wayland then X11") << QByteArray("wayland;xcb") << false << unset << unset << true << "xcb";
    // What follows the colon belongs to its entry: "xcb:nograb" stays whole, while "wayland-egl"
    // is dropped as a Wayland variant.
    QTest::newRow("arguments kept") << QByteArray("xcb:nograb;wayland-egl") << false << unset << unset << true
                                    << "xcb:nograb";
    // Dropping the Wayland entry leaves nothing to try, so no display is possible. The flag sets
    // this apart from the empty text that leaves the choice open.
    QTest::newRow("Wayland only") << QByteArray("wayland") << false << unset << unset << false << "";
    // The empty entry between the two semicolons must not count as a platform that is left over.
    QTest::newRow("Wayland variants only") << QByteArray("wayland-egl;;wayland:x") << false << unset << unset
                                           << false << "";
    // GNOME's Wayland session: X11 through XWayland, unless asked otherwise.
    QTest::newRow("GNOME Wayland") << unset << true << QByteArray("GNOME") << x11 << true << "xcb";
    // The desktop value is a list split at colons, and GNOME may stand anywhere in it.
    QTest::newRow("Ubuntu's GNOME") << unset << true << QByteArray("ubuntu:GNOME") << x11 << true << "xcb";
    QTest::newRow("GNOME Classic") << unset << true << QByteArray("GNOME-Classic:GNOME") << x11 << true << "xcb";
    // With DISPLAY unset there is no X server to go through, so the choice falls back to the
    // toolkit's.
    QTest::newRow("GNOME without XWayland") << unset << true << QByteArray("GNOME") << unset << true << "";
    QTest::newRow("GNOME, Wayland asked") << QByteArray("wayland") << true << QByteArray("GNOME") << x11 << true
                                          << "";
    QTest::newRow("KDE Wayland") << unset << true << QByteArray("KDE") << x11 << true << "";
    // The entries are compared whole: a name that merely begins with GNOME does not select X11.
    QTest::newRow("GNOME-Flashback alone") << unset << true << QByteArray("GNOME-Flashback") << x11 << true << "";
}

void StartUpTest::platformsLeaveOutWaylandWhenNoCompositorAnswers()
{
    QFETCH(QByteArray, asked);
    QFETCH(bool, waylandAnswers);
    QFETCH(QByteArray, desktop);
    QFETCH(QByteArray, display);
    QFETCH(bool, possible);
    QFETCH(QString, platforms);

    auto valueOf = [](const QByteArray& text) { return text.isNull() ? nullptr : text.constData(); };
    const PlatformChoice choice = ChoosePlatforms(valueOf(asked), waylandAnswers, valueOf(desktop), valueOf(display));
    QCOMPARE(choice.displayPossible, possible);
    QCOMPARE(QString::fromStdString(choice.platforms), platforms);
}

void StartUpTest::onlyTheToolkitsDefaultNoticesAreHeldBack_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("heldBack");

    QTest::newRow("no runtime folder")
        << "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-player'" << true;
    // Qt sends this as one message with line feeds inside, so the text is matched as a whole and
    // not line by line.
    QTest::newRow("C locale (newer Qt)")
        << "Detected locale \"C\" with character encoding \"ANSI_X3.4-1968\", which is not UTF-8.\n"
           "Qt depends on a UTF-8 locale, and has switched to \"C.UTF-8\" instead.\n"
           "If this causes problems, reconfigure your locale. See the locale(1) manual\n"
           "for more information." << true;
    // Shares its prefix with the first row but reports a real fault in the folder, so the prefix
    // alone must not hold a message back.
    QTest::newRow("runtime folder of wrong owner")
        << "QStandardPaths: runtime directory '/run/user/1000' is not owned by UID 1000, but a directory "
           "permissions 0700 owned by UID 0 GID 0" << false;
    QTest::newRow("bad style") << "QApplication: invalid style override 'nosuch' passed, ignoring it." << false;
    // The opening words of the locale notice are not enough either.
    QTest::newRow("locale named in another message") << "Detected locale \"C\"" << false;
}

// The start is quiet about what Qt defaults itself; all else still shows.
void StartUpTest::onlyTheToolkitsDefaultNoticesAreHeldBack()
{
    QFETCH(QString, message);
    QFETCH(bool, heldBack);
    QCOMPARE(IsToolkitDefaultNotice(message), heldBack);
}

void StartUpTest::toolkitArgumentsCarryOnlyTheChoice()
{
    // An array and not a literal, because argv hands out pointers to writable characters.
    char program[] = "numapp";
    // A default choice names no platform, so the program name is the only argument.
    ToolkitArguments plain(program, PlatformChoice{});
    QCOMPARE(plain.argc(), 1);
    QCOMPARE(plain.argv()[0], program);
    // As with the arguments of main, the entry at argc has to be a null pointer; code walking the
    // array may stop there.
    QCOMPARE(plain.argv()[1], nullptr);

    ToolkitArguments chosen(program, PlatformChoice{true, "xcb"});
    // The program name, the option and its value make three, with the closing null pointer at
    // index 3.
    QCOMPARE(chosen.argc(), 3);
    QCOMPARE(QByteArray(chosen.argv()[1]), QByteArray("-platform"));
    QCOMPARE(QByteArray(chosen.argv()[2]), QByteArray("xcb"));
    QCOMPARE(chosen.argv()[3], nullptr);
}

void StartUpTest::guardHoldsBackPlatformWarningsAndRestoresTheHandler()
{
    // Installed before the guard is made, so this is the handler the guard finds and has to put
    // back.
    const QtMessageHandler before = qInstallMessageHandler(RecordingHandler);
    Received().clear();
    {
        // The inner block ends the guard's life before the next warning is sent.
        const DisplayFailureGuard guard;
        qCWarning(lcXcb) << "could not connect to display";
        qCWarning(lcPlugin) << "Could not load the Qt platform plugin";
    }
    // Reaches the list only if the guard has put back the test's handler and not Qt's default one.
    qWarning("after the guard");
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the recording handler in place for later tests.
    qInstallMessageHandler(before);
    // Comparing the whole list also proves that neither of the two platform warnings came through.
    QCOMPARE(Received(), QStringList{QStringLiteral("after the guard")});
}

// The families are asked for by these exact names; a name the font
// database does not know would refuse every start.
void StartUpTest::thisMachineHasTheJapaneseFonts()
{
    // Asks the font database of the machine the test runs on, so it fails where the fonts are not
    // installed.
    QCOMPARE(MissingJapaneseFonts(), QStringList());
}

void StartUpTest::refusalWithoutFontsNamesThePackage_data()
{
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("named");

    QTest::newRow("both") << QStringList{"IPAGothic", "IPAPGothic"} << "(missing: IPAGothic, IPAPGothic).";
    // Only the family that is missing may be named, not the pair.
    QTest::newRow("proportional only") << QStringList{"IPAPGothic"} << "(missing: IPAPGothic).";
}

void StartUpTest::refusalWithoutFontsNamesThePackage()
{
    QFETCH(QStringList, missing);
    QFETCH(QString, named);

    // Stays empty until a box is raised, so checking it below proves that the refusal was shown.
    std::optional<MessageBoxRequest> shown;
    AfxGetApp()->SetMessageBoxSeam([&shown](const MessageBoxRequest& request) {
        shown = request;
        return IDOK;
    });
    std::ostringstream err;
    const int status = RefuseWithoutFonts(missing, err);
    // The handler refers to a local variable and has to go before the function ends. It goes ahead
    // of the checks, as any of them may return early.
    AfxGetApp()->SetMessageBoxSeam(nullptr);

    QCOMPARE(status, 1);
    QVERIFY(shown);
    // The title is the application's name, which in this program is that of the test.
    QCOMPARE(shown->title, QStringLiteral("start_up_test"));
    QCOMPARE(shown->icon, MessageIcon::Exclamation);
    QCOMPARE(shown->buttons, MessageButtons::Ok);
    QVERIFY2(shown->text.contains(named), qPrintable(shown->text));
    QVERIFY(shown->text.contains(QStringLiteral("sudo apt install fonts-ipafont-gothic")));
    // Latin letters only, as only Latin fonts can be relied on here.
    for (QChar c : shown->text)
        QVERIFY2(c.unicode() < 0x80, qPrintable(shown->text));
    // Standard error gets the same words, on one line.
    const QString line = "numapp: " + QString(shown->text).replace(u'\n', u' ') + '\n';
    QCOMPARE(QString::fromStdString(err.str()), line);
}

void StartUpTest::scaleFactorMustBeANumberAboveZero_data()
{
    QTest::addColumn<QString>("factor");  // "(unset)" for none
    QTest::addColumn<bool>("refused");
    QTest::newRow("unset") << "(unset)" << false;
    QTest::newRow("empty, as unset") << "" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("1.25") << "1.25" << false;
    QTest::newRow("spaces around") << " 2 " << false;
    QTest::newRow("tiny but above 0") << "0.01" << false;
    QTest::newRow("0") << "0" << true;
    // Negative zero compares equal to zero, so it is not above 0 and is refused like the row
    // before it.
    QTest::newRow("-0") << "-0" << true;
    QTest::newRow("negative") << "-1" << true;
    QTest::newRow("a word") << "big" << true;
    // The text is refused as a whole, although a number could be read from its start.
    QTest::newRow("a number with junk") << "2x" << true;
    QTest::newRow("a comma for the point") << "1,5" << true;
    // C's strtod would read this as 2, and would accept the infinite and not-a-number rows below
    // as well, so a plain conversion with a check for leftover text would not be enough.
    QTest::newRow("hexadecimal") << "0x2" << true;
    QTest::newRow("infinite") << "inf" << true;
    QTest::newRow("not a number") << "nan" << true;
    // The largest double is about 1.8e308, so this value cannot be held as a finite number.
    QTest::newRow("past the range of double") << "1e400" << true;
}

void StartUpTest::scaleFactorMustBeANumberAboveZero()
{
    QFETCH(QString, factor);
    QFETCH(bool, refused);
    // Kept in a variable so that the pointer passed on the next line stays good during the call.
    const QByteArray bytes = factor.toUtf8();
    const std::string line = ScaleFactorProblem(factor == "(unset)" ? nullptr : bytes.constData());
    // An empty line means that nothing is wrong with the factor.
    QCOMPARE(!line.empty(), refused);
    if (refused)
        QCOMPARE(QString::fromStdString(line), "numapp: QT_SCALE_FACTOR=\"" + factor
                                                   + "\" is not a number above 0; 数当てゲーム would show no window");
}

void StartUpTest::windowMustFitAScreen_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QList<QSize>>("screens");
    QTest::addColumn<bool>("refused");
    // The same size as the window passed to ScreenProblem in the test, so the rows around it probe
    // the exact limit.
    const QSize exact(400, 300);
    QTest::newRow("one screen, room to spare") << "xcb" << QList<QSize>{{1024, 768}} << false;
    QTest::newRow("one screen, exactly the window") << "xcb" << QList<QSize>{exact} << false;
    // One pixel below the width of 400 is enough to refuse, however much height is left.
    QTest::newRow("a pixel too narrow") << "xcb" << QList<QSize>{{399, 768}} << true;
    QTest::newRow("a pixel too low") << "wayland" << QList<QSize>{{1024, 299}} << true;
    // The first screen is too narrow at 200; the second is wide enough and its height of 300 just
    // suffices. One fitting screen is enough.
    QTest::newRow("two screens, the second fits") << "xcb" << QList<QSize>{{200, 900}, {500, 300}} << false;
    // Together the screens offer 900 in each direction, but the width and the height have to come
    // from the same screen.
    QTest::newRow("two screens, neither fits alone") << "xcb" << QList<QSize>{{200, 900}, {900, 200}} << true;
    QTest::newRow("no screen") << "xcb" << QList<QSize>{} << true;
    QTest::newRow("minimal") << "minimal" << QList<QSize>{{1024, 768}} << true;
    QTest::newRow("offscreen") << "offscreen" << QList<QSize>{{800, 600}} << false;
}

void StartUpTest::windowMustFitAScreen()
{
    QFETCH(QString, platform);
    QFETCH(QList<QSize>, screens);
    QFETCH(bool, refused);
    // The factor "2" serves only the wording: the window is compared as 400 by 300, since a screen
    // of exactly that size is accepted.
    const std::string line = ScreenProblem(platform.toStdString(), QSize(400, 300), screens, "2");
    QCOMPARE(!line.empty(), refused);
    // The minimal platform is refused whatever its screen, so the sentence about the size is not
    // expected for it.
    if (refused && platform != "minimal")
        QCOMPARE(QString::fromStdString(line), QString::fromUtf8("numapp: the game's window is larger than every "
                                                                 "screen at QT_SCALE_FACTOR=\"2\"; 数当てゲーム "
                                                                 "would show no window"));
}

// The tests' own platform: the game's window fits on its screen.
void StartUpTest::offscreenWindowFitsItsScreen()
{
    // Makes sure of the platform first, as the next check judges whatever screen the running
    // application has.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QCOMPARE(QString::fromStdString(ScreenProblemNow()), QString());
}

void StartUpTest::minimalPlatformFirstIsRefused_data()
{
    QTest::addColumn<QString>("platforms");
    QTest::addColumn<bool>("refused");
    QTest::newRow("minimal") << "minimal" << true;
    QTest::newRow("minimal with arguments") << "minimal:enable_fonts" << true;
    // The first entry decides: minimal is refused here even with xcb behind it, and accepted in
    // the next row where xcb comes first.
    QTest::newRow("minimal, then xcb") << "minimal;xcb" << true;
    QTest::newRow("xcb, then minimal") << "xcb;minimal" << false;
    // The platform name is compared whole, so a longer name that starts with "minimal" is not
    // refused.
    QTest::newRow("minimalegl") << "minimalegl" << false;
    QTest::newRow("offscreen") << "offscreen" << false;
    QTest::newRow("left to the toolkit") << "" << false;
}

void StartUpTest::minimalPlatformFirstIsRefused()
{
    QFETCH(QString, platforms);
    QFETCH(bool, refused);
    QCOMPARE(!PlatformProblem(platforms.toStdString()).empty(), refused);
}

NUMAPP_TEST_MAIN(CWinApp, StartUpTest)

#include "start_up_test.moc"
