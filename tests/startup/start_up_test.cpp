// The start-up checks: the line for a missing display, the message output
// while the application object is made, and the refusal without fonts.
#include "dialog.h"
#include "start_up.h"
#include "test_main.h"
#include "win_app.h"

#include <QLoggingCategory>
#include <QTest>

#include <optional>
#include <sstream>

// Categories the toolkit warns in while it fails to open a display.
Q_LOGGING_CATEGORY(lcXcb, "qt.qpa.xcb")
Q_LOGGING_CATEGORY(lcPlugin, "qt.qpa.plugin")

namespace {

// What a message handler installed by the test has received.
QStringList& Received()
{
    static QStringList received;
    return received;
}

void RecordingHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    Received() << message;
}

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void noDisplayLineNamesWhatWasTried_data();
    void noDisplayLineNamesWhatWasTried();
    void guardHoldsBackPlatformWarningsAndRestoresTheHandler();
    void thisMachineHasTheJapaneseFonts();
    void refusalWithoutFontsNamesThePackage_data();
    void refusalWithoutFontsNamesThePackage();
};

void StartUpTest::noDisplayLineNamesWhatWasTried_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QString>("line");

    const QString needs = QStringLiteral("; 数当てゲーム needs a graphical desktop to run");
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray()
                                 << "numapp: cannot open a graphical display (DISPLAY is not set)" + needs;
    QTest::newRow("empty counts as unset") << QByteArray("") << QByteArray("") << QByteArray("")
                                           << "numapp: cannot open a graphical display (DISPLAY is not set)" + needs;
    QTest::newRow("X display") << QByteArray(":99") << QByteArray() << QByteArray()
                               << "numapp: cannot open the graphical display \":99\"" + needs;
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

    auto valueOf = [](const QByteArray& value) { return value.isNull() ? nullptr : value.constData(); };
    QCOMPARE(QString::fromStdString(NoDisplayLine(valueOf(display), valueOf(wayland), valueOf(platform))), line);
}

void StartUpTest::guardHoldsBackPlatformWarningsAndRestoresTheHandler()
{
    const QtMessageHandler before = qInstallMessageHandler(RecordingHandler);
    Received().clear();
    {
        const DisplayFailureGuard guard;
        qCWarning(lcXcb) << "could not connect to display";
        qCWarning(lcPlugin) << "Could not load the Qt platform plugin";
    }
    qWarning("after the guard");
    qInstallMessageHandler(before);
    QCOMPARE(Received(), QStringList{QStringLiteral("after the guard")});
}

// The families are asked for by these exact names; a name the font
// database does not know would refuse every start.
void StartUpTest::thisMachineHasTheJapaneseFonts()
{
    QCOMPARE(MissingJapaneseFonts(), QStringList());
}

void StartUpTest::refusalWithoutFontsNamesThePackage_data()
{
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("named");

    QTest::newRow("both") << QStringList{"IPAGothic", "IPAPGothic"} << "(missing: IPAGothic, IPAPGothic).";
    QTest::newRow("proportional only") << QStringList{"IPAPGothic"} << "(missing: IPAPGothic).";
}

void StartUpTest::refusalWithoutFontsNamesThePackage()
{
    QFETCH(QStringList, missing);
    QFETCH(QString, named);

    std::optional<MessageBoxRequest> shown;
    AfxGetApp()->SetMessageBoxSeam([&shown](const MessageBoxRequest& request) {
        shown = request;
        return IDOK;
    });
    std::ostringstream err;
    const int status = RefuseWithoutFonts(missing, err);
    AfxGetApp()->SetMessageBoxSeam(nullptr);

    QCOMPARE(status, 1);
    QVERIFY(shown);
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

NUMAPP_TEST_MAIN(CWinApp, StartUpTest)

#include "start_up_test.moc"
