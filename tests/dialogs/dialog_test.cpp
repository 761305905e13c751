// Windows built from the real templates, driven through real widgets.
#include "dialog_test_support.h"
#include "dialog_units.h"
#include "gdi.h"
#include "resources.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include <optional>
#include <vector>

namespace {

// Records what reaches it; its command table covers TRY, the keypad and help.
class TestDlg : public CDialog {
public:
    explicit TestDlg(int templateId = IDD_GAME) : CDialog(templateId) {}

    struct Press {
        Qt::MouseButton button;
        QPoint client;
    };

    QList<int> commands;
    std::vector<Press> presses;
    QList<int> sysCommands;
    int cancels = 0;
    bool refuseCancel = false;
    bool endDuringInit = false;
    std::optional<CtlColor> resultBoxColour;  // given to control 1008

protected:
    bool OnInitDialog() override
    {
        AppendMenuSeparator();
        AppendMenuItem(16, QStringLiteral("版(&A)..."));
        if (endDuringInit)
            EndDialog(IDCANCEL);
        return true;
    }
    void OnCtlColor(CtlColor& colour, int controlId, CtlKind kind) override
    {
        if (controlId == 1008 && kind == CtlKind::Static && resultBoxColour)
            colour = *resultBoxColour;
    }
    void OnLButtonDown(QPoint client) override { presses.push_back({Qt::LeftButton, client}); }
    void OnRButtonDown(QPoint client) override { presses.push_back({Qt::RightButton, client}); }
    void OnSysCommand(int commandId) override
    {
        sysCommands.push_back(commandId);
        CDialog::OnSysCommand(commandId);
    }
    void OnCancel() override
    {
        ++cancels;
        if (!refuseCancel)
            CDialog::OnCancel();
    }
    std::span<const CommandEntry> MessageMap() const override;

private:
    void OnTry() { commands.push_back(1005); }
    void OnKey(int id) { commands.push_back(id); }
    void OnHelp() { commands.push_back(ID_HELP); }

    static const CommandEntry kMessageMap[];
};

const CommandEntry TestDlg::kMessageMap[] = {
    OnCommand<&TestDlg::OnTry>(1005),
    OnCommandRange<&TestDlg::OnKey>(1013, 1025),
    OnCommand<&TestDlg::OnHelp>(ID_HELP),
};

std::span<const CommandEntry> TestDlg::MessageMap() const
{
    return kMessageMap;
}

// Base units worked out here, from the IPA font the template face stands for.
struct Units {
    int bx;
    int by;
    QRect rect(int x, int y, int cx, int cy) const
    {
        auto scale = [](int value, int base, int divisor) { return (value * base + divisor / 2) / divisor; };
        return {scale(x, bx, 4), scale(y, by, 8), scale(cx, bx, 4), scale(cy, by, 8)};
    }
};

Units UnitsOfTemplateFont()
{
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QString KindOf(const QWidget* widget)
{
    if (qobject_cast<const QPushButton*>(widget))
        return QStringLiteral("button");
    if (qobject_cast<const QGroupBox*>(widget))
        return QStringLiteral("group");
    if (qobject_cast<const QListWidget*>(widget))
        return QStringLiteral("list");
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->pixmap().isNull() ? QStringLiteral("label") : QStringLiteral("icon");
    return QStringLiteral("other");
}

// The ids of the controls Tab visits, starting at the focused one.
QList<int> TabCycle(const TestDlg& dialog, const QList<int>& candidates)
{
    QList<int> order;
    QWidget* start = dialog.window()->focusWidget();
    QWidget* widget = start;
    do {
        if (widget->focusPolicy() & Qt::TabFocus) {
            for (int id : candidates) {
                if (dialog.GetDlgItem(id) == widget)
                    order.push_back(id);
            }
        }
        widget = widget->nextInFocusChain();
    } while (widget && widget != start);
    return order;
}

int CountPixels(const QImage& image, const std::function<bool(QColor)>& wanted)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += wanted(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

bool IsPureRed(QColor c) { return c.red() > 230 && c.green() < 40 && c.blue() < 40; }

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void templateFontUnitsArePlausible();
    void mulDivRoundsHalfAwayFromZero_data();
    void mulDivRoundsHalfAwayFromZero();
    void controlsFollowTheTemplate_data();
    void controlsFollowTheTemplate();
    void windowHasCaptionAndFixedSize_data();
    void windowHasCaptionAndFixedSize();
    void buttonsKeepQtFromPressingThem();
    void flatButtonStillHasAFrame();
    void templateHiddenControlsAndIcon();
    void ampersandMarksAnAccessKeyUnlessNoPrefix();
    void tabOrderIsTemplateOrder();
    void clickReachesHandlerById_data();
    void clickReachesHandlerById();
    void keysGiveTheirCommands_data();
    void keysGiveTheirCommands();
    void closeBoxAsksTheWindow();
    void endingDuringInitSkipsTheLoop();
    void ctlColourShowsInPixels_data();
    void ctlColourShowsInPixels();
    void pressReachesWindowInClientCoordinates_data();
    void pressReachesWindowInClientCoordinates();
    void controlsById();
    void listBox();
    void windowMenuDeliversItsCommand_data();
    void windowMenuDeliversItsCommand();
    void nestedWindowStacksOnItsOwner();
    void helpKeyFromNestedWindowReachesMainWindow_data();
    void helpKeyFromNestedWindowReachesMainWindow();
};

void DialogTest::initTestCase()
{
    AfxGetApp()->Enable3dControlsStatic();
}

void DialogTest::templateFontUnitsArePlausible()
{
    const Units units = UnitsOfTemplateFont();
    QVERIFY2(units.bx >= 5 && units.bx <= 8, qPrintable(QString::number(units.bx)));
    QVERIFY2(units.by >= 12 && units.by <= 16, qPrintable(QString::number(units.by)));

    const DialogUnits layer = DialogUnits::ForFont(DialogFont(*FindDialogTemplate(IDD_GAME)));
    QCOMPARE(layer.baseX, units.bx);
    QCOMPARE(layer.baseY, units.by);

    TestDlg dialog;
    RunModal(dialog, [&] {
        QCOMPARE(QFontInfo(dialog.window()->font()).family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(dialog.window()->font().pixelSize(), 12);
    });
}

void DialogTest::mulDivRoundsHalfAwayFromZero_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("expected");

    QTest::newRow("rounds down") << 7 << 7 << 4 << 12;      // 12.25
    QTest::newRow("half goes up") << 10 << 7 << 4 << 18;    // 17.5
    QTest::newRow("negative half") << -10 << 7 << 4 << -18;
    QTest::newRow("negative divisor") << 10 << 7 << -4 << -18;
    QTest::newRow("no overflow") << 2000000000 << 3 << 4 << 1500000000;
    QTest::newRow("zero divisor") << 5 << 3 << 0 << -1;
    QTest::newRow("nine points") << 9 << 96 << 72 << 12;
}

void DialogTest::mulDivRoundsHalfAwayFromZero()
{
    QFETCH(int, number);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(int, expected);

    QCOMPARE(MulDiv(number, numerator, denominator), expected);
}

void DialogTest::controlsFollowTheTemplate_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("units");  // the template's rectangle in dialog units

    QTest::newRow("exit") << IDD_GAME << 1 << "button" << "終  了" << QRect(168, 167, 46, 14);
    QTest::newRow("history frame") << IDD_GAME << 1004 << "group" << "はずれデータ" << QRect(114, 7, 102, 139);
    QTest::newRow("try") << IDD_GAME << 1005 << "button" << "Ｔ Ｒ Ｙ ！" << QRect(38, 97, 67, 20);
    QTest::newRow("result box") << IDD_GAME << 1008 << "label" << "Static" << QRect(13, 18, 92, 32);
    QTest::newRow("history") << IDD_GAME << 1007 << "list" << "" << QRect(118, 22, 93, 116);
    QTest::newRow("digit 4") << IDD_GAME << 1012 << "label" << "" << QRect(79, 54, 17, 32);
    QTest::newRow("swap") << IDD_GAME << 1025 << "button" << "←→" << QRect(84, 119, 20, 20);
    QTest::newRow("help") << IDD_GAME << ID_HELP << "button" << "ヘルプ" << QRect(117, 167, 46, 14);
    QTest::newRow("next game") << IDD_GAME << 4 << "button" << "次のゲーム" << QRect(117, 151, 46, 14);
    QTest::newRow("score ok") << IDD_SCORE << 1 << "button" << "OK" << QRect(26, 124, 50, 14);
    QTest::newRow("average") << IDD_SCORE << 1019 << "label" << "０．０００ 回" << QRect(76, 91, 67, 8);
    QTest::newRow("forward") << IDD_MANUAL << 1029 << "button" << ">>" << QRect(214, 2, 14, 16);
    QTest::newRow("rules") << IDD_MANUAL << 1021 << "label" << "【数当てゲームルール説明】"
                           << QRect(61, 66, 82, 52);
}

void DialogTest::controlsFollowTheTemplate()
{
    QFETCH(int, templateId);
    QFETCH(int, id);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, units);

    const Units base = UnitsOfTemplateFont();
    TestDlg dialog(templateId);
    RunModal(dialog, [&] {
        QWidget* widget = dialog.GetDlgItem(id);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), dialog.window());
        QCOMPARE(KindOf(widget), kind);
        QCOMPARE(dialog.GetDlgItemText(id), text);
        QCOMPARE(dialog.ItemRect(id), base.rect(units.x(), units.y(), units.width(), units.height()));
    });
}

void DialogTest::windowHasCaptionAndFixedSize_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("units");

    QTest::newRow("about") << IDD_ABOUTBOX << "ﾊﾞｰｼﾞｮﾝ情報 数当てゲーム" << QSize(217, 55);
    QTest::newRow("game") << IDD_GAME << "数あてゲーム" << QSize(223, 189);
    QTest::newRow("score") << IDD_SCORE << "あなたの成績" << QSize(161, 145);
    QTest::newRow("manual") << IDD_MANUAL << "説明書" << QSize(235, 207);
}

void DialogTest::windowHasCaptionAndFixedSize()
{
    QFETCH(int, templateId);
    QFETCH(QString, caption);
    QFETCH(QSize, units);

    const QSize expected = UnitsOfTemplateFont().rect(0, 0, units.width(), units.height()).size();
    TestDlg dialog(templateId);
    RunModal(dialog, [&] {
        QDialog* window = dialog.window();
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->size(), expected);
        QCOMPARE(window->minimumSize(), expected);
        QCOMPARE(window->maximumSize(), expected);
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    });
}

void DialogTest::buttonsKeepQtFromPressingThem()
{
    TestDlg game;
    RunModal(game, [&] {
        for (int id : {1, 1005, 1013, 1025, 57670, 3, 4}) {
            auto* button = qobject_cast<QPushButton*>(game.GetDlgItem(id));
            QVERIFY(button);
            QVERIFY2(button->isFlat(), qPrintable(QString::number(id)));
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
            QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
        }
    });
    TestDlg score(IDD_SCORE);
    RunModal(score, [&] {
        auto* ok = qobject_cast<QPushButton*>(score.GetDlgItem(1));
        auto* clear = qobject_cast<QPushButton*>(score.GetDlgItem(1014));
        QVERIFY(ok && clear);
        QVERIFY(ok->isDefault());
        QVERIFY(!clear->isDefault());
        QVERIFY(!ok->isFlat());
        QVERIFY(!ok->autoDefault() && !clear->autoDefault());
    });
}

void DialogTest::flatButtonStillHasAFrame()
{
    TestDlg dialog;
    RunModal(dialog, [&] {
        QWidget* key = dialog.GetDlgItem(1013);
        const QImage image = key->grab().toImage();
        const QPalette& palette = key->palette();
        const int middle = image.height() / 2;
        QCOMPARE(image.pixelColor(0, middle), palette.color(QPalette::Shadow));
        QCOMPARE(image.pixelColor(image.width() - 1, middle), palette.color(QPalette::Shadow));
        QCOMPARE(image.pixelColor(middle, 0), palette.color(QPalette::Shadow));
        QCOMPARE(image.pixelColor(2, 2), palette.color(QPalette::Button));
        QVERIFY(palette.color(QPalette::Shadow) != palette.color(QPalette::Button));
    });
}

void DialogTest::templateHiddenControlsAndIcon()
{
    TestDlg manual(IDD_MANUAL);
    RunModal(manual, [&] {
        for (int id : {1020, 1021, 1022, 1024, 1025, 1026})
            QVERIFY2(!manual.GetDlgItem(id)->isVisible(), qPrintable(QString::number(id)));
        for (int id : {1, 1028, 1029})
            QVERIFY(manual.GetDlgItem(id)->isVisible());
        QCOMPARE(KindOf(manual.GetDlgItem(1026)), QStringLiteral("icon"));
        QCOMPARE(manual.GetDlgItemText(1025), QStringLiteral("Copyright (C) 2026年12月 NumApp 開発者"));
    });
    TestDlg about(IDD_ABOUTBOX);
    RunModal(about, [&] {
        const auto labels = about.window()->findChildren<QLabel*>();
        const auto icon = std::find_if(labels.begin(), labels.end(),
                                       [](QLabel* label) { return !label->pixmap().isNull(); });
        QVERIFY(icon != labels.end());
        QCOMPARE((*icon)->pixmap().size(), QSize(32, 32));
        QCOMPARE((*icon)->pos(), UnitsOfTemplateFont().rect(11, 17, 0, 0).topLeft());
        QVERIFY((*icon)->isVisible());
        QVERIFY((*icon)->testAttribute(Qt::WA_TransparentForMouseEvents));
    });
}

void DialogTest::ampersandMarksAnAccessKeyUnlessNoPrefix()
{
    // The version box's two labels have the same size: the first shows '&'
    // as it is, the second reads it as an access-key mark.
    TestDlg about(IDD_ABOUTBOX);
    RunModal(about, [&] {
        QList<QLabel*> labels;
        for (QLabel* label : about.window()->findChildren<QLabel*>()) {
            if (label->pixmap().isNull())
                labels << label;
        }
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->size(), labels[1]->size());
        labels[0]->setText(QStringLiteral("R&D"));
        labels[1]->setText(QStringLiteral("R&&D"));
        QCOMPARE(labels[1]->grab().toImage(), labels[0]->grab().toImage());
        labels[1]->setText(QStringLiteral("&R&&D"));  // R underlined
        QVERIFY(labels[1]->grab().toImage() != labels[0]->grab().toImage());
    });
}

void DialogTest::tabOrderIsTemplateOrder()
{
    const QList<int> gameTabStops = {1,    1005, 1007, 1013, 1014, 1015, 1016, 1017, 1018, 1019,
                                           1020, 1021, 1022, 1023, 1024, 1025, 57670, 3,   4};
    TestDlg game;
    RunModal(game, [&] {
        QCOMPARE(game.window()->focusWidget(), game.GetDlgItem(1));
        QCOMPARE(TabCycle(game, gameTabStops), gameTabStops);
        QCOMPARE(game.GetDlgItem(1008)->focusPolicy(), Qt::NoFocus);
        QCOMPARE(game.GetDlgItem(1004)->focusPolicy(), Qt::NoFocus);
    });
    TestDlg manual(IDD_MANUAL);
    RunModal(manual, [&] { QCOMPARE(manual.window()->focusWidget(), manual.GetDlgItem(1)); });
}

void DialogTest::clickReachesHandlerById_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<int>("result");  // how the window ended

    QTest::newRow("try, by its own entry") << 1005 << QList<int>{1005} << kLeftOpen;
    QTest::newRow("first key of the range") << 1013 << QList<int>{1013} << kLeftOpen;
    QTest::newRow("middle of the range") << 1022 << QList<int>{1022} << kLeftOpen;
    QTest::newRow("last of the range") << 1025 << QList<int>{1025} << kLeftOpen;
    QTest::newRow("help") << ID_HELP << QList<int>{ID_HELP} << kLeftOpen;
    QTest::newRow("unbound") << 3 << QList<int>{} << kLeftOpen;
    QTest::newRow("exit ends as OK") << 1 << QList<int>{} << IDOK;
}

void DialogTest::clickReachesHandlerById()
{
    QFETCH(int, id);
    QFETCH(QList<int>, commands);
    QFETCH(int, result);

    TestDlg dialog;
    const int ended = RunModal(dialog, [&] { QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton); });
    QCOMPARE(dialog.commands, commands);
    QCOMPARE(ended, result);
    QVERIFY(!dialog.window());
}

void DialogTest::keysGiveTheirCommands_data()
{
    QTest::addColumn<int>("focusId");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<int>("result");

    QTest::newRow("enter on a key button presses it")
        << 1013 << int(Qt::Key_Return) << QList<int>{1013} << kLeftOpen;
    QTest::newRow("keypad enter on try") << 1005 << int(Qt::Key_Enter) << QList<int>{1005} << kLeftOpen;
    QTest::newRow("enter on exit") << 1 << int(Qt::Key_Return) << QList<int>{} << IDOK;
    QTest::newRow("enter on the list sends OK") << 1007 << int(Qt::Key_Return) << QList<int>{} << IDOK;
    QTest::newRow("escape on a button cancels") << 1013 << int(Qt::Key_Escape) << QList<int>{} << IDCANCEL;
    QTest::newRow("escape on the list cancels") << 1007 << int(Qt::Key_Escape) << QList<int>{} << IDCANCEL;
}

void DialogTest::keysGiveTheirCommands()
{
    QFETCH(int, focusId);
    QFETCH(int, key);
    QFETCH(QList<int>, commands);
    QFETCH(int, result);

    TestDlg dialog;
    const int ended = RunModal(dialog, [&] {
        QWidget* focus = dialog.GetDlgItem(focusId);
        focus->setFocus();
        QCOMPARE(dialog.window()->focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    });
    QCOMPARE(dialog.commands, commands);
    QCOMPARE(ended, result);
    QCOMPARE(dialog.cancels, result == IDCANCEL ? 1 : 0);
}

void DialogTest::closeBoxAsksTheWindow()
{
    TestDlg plain;
    QCOMPARE(RunModal(plain, [&] { QVERIFY(!plain.window()->close()); }), IDCANCEL);
    QCOMPARE(plain.cancels, 1);

    TestDlg stubborn;
    stubborn.refuseCancel = true;
    const int ended = RunModal(stubborn, [&] {
        stubborn.window()->close();
        QTest::keyClick(stubborn.GetDlgItem(1013), Qt::Key_Escape);
        QCOMPARE(stubborn.cancels, 2);
        QVERIFY(stubborn.IsOpen());
        QVERIFY(stubborn.window()->isVisible());
        stubborn.SendCommand(IDOK);
    });
    QCOMPARE(ended, IDOK);
}

void DialogTest::endingDuringInitSkipsTheLoop()
{
    TestDlg dialog;
    dialog.endDuringInit = true;
    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });
    QCOMPARE(dialog.DoModal(), IDCANCEL);
    QVERIFY(!loopRan);
    QTest::qWait(0);
    QVERIFY(loopRan);

    // A window that is open already is not opened a second time on top of itself.
    TestDlg open;
    int again = 0;
    RunModal(open, [&] { again = open.DoModal(); });
    QCOMPARE(again, -1);
}

void DialogTest::ctlColourShowsInPixels_data()
{
    QTest::addColumn<bool>("transparent");

    QTest::newRow("transparent text") << true;
    QTest::newRow("opaque text") << false;
}

void DialogTest::ctlColourShowsInPixels()
{
    QFETCH(bool, transparent);

    const QColor green(0, 255, 0);
    TestDlg dialog;
    dialog.resultBoxColour = CtlColor{QColor(255, 0, 0), transparent, QBrush(green)};
    RunModal(dialog, [&] {
        CFont heavy;
        heavy.CreateFont(50, 20, 900, QStringLiteral("ＭＳ　ゴシック"));
        dialog.SetItemFont(1008, heavy);
        dialog.SetDlgItemText(1008, QStringLiteral("? ? ? ?"));

        const QImage result = dialog.GetDlgItem(1008)->grab().toImage();
        const QColor face = dialog.GetDlgItem(1008)->palette().color(QPalette::Window);
        QCOMPARE(result.pixelColor(4, result.height() - 4), green);
        QVERIFY(CountPixels(result, IsPureRed) > 50);
        const int faceInside = CountPixels(result.copy(2, 2, result.width() - 4, result.height() - 4),
                                           [&](QColor c) { return c == face; });
        QCOMPARE(faceInside > 0, !transparent);

        // A box the window leaves alone keeps the default look.
        const QImage digit = dialog.GetDlgItem(1009)->grab().toImage();
        QCOMPARE(digit.pixelColor(digit.width() / 2, digit.height() / 2), face);
        QCOMPARE(CountPixels(digit, [&](QColor c) { return c == green; }), 0);
    });
}

void DialogTest::pressReachesWindowInClientCoordinates_data()
{
    QTest::addColumn<int>("id");  // 0: the window's own surface
    QTest::addColumn<QPoint>("local");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("reaches");

    QTest::newRow("left on a digit box") << 1010 << QPoint(5, 7) << int(Qt::LeftButton) << true;
    QTest::newRow("right on the result box") << 1008 << QPoint(30, 20) << int(Qt::RightButton) << true;
    QTest::newRow("left on the history frame's title") << 1004 << QPoint(20, 3) << int(Qt::LeftButton) << true;
    QTest::newRow("right on the surface") << 0 << QPoint(3, 300) << int(Qt::RightButton) << true;
    QTest::newRow("a button takes its own press") << 1013 << QPoint(5, 5) << int(Qt::LeftButton) << false;
    QTest::newRow("the list takes its own press") << 1007 << QPoint(10, 10) << int(Qt::RightButton) << false;
}

void DialogTest::pressReachesWindowInClientCoordinates()
{
    QFETCH(int, id);
    QFETCH(QPoint, local);
    QFETCH(int, button);
    QFETCH(bool, reaches);

    TestDlg dialog;
    RunModal(dialog, [&] {
        QWidget* target = id ? dialog.GetDlgItem(id) : dialog.window();
        const QPoint client = target->mapTo(dialog.window(), local);
        // Through the window system, so the press finds its widget as a real one would.
        QWindow* handle = dialog.window()->windowHandle();
        QVERIFY(handle);
        QTest::mouseClick(handle, Qt::MouseButton(button), {}, client);
        QCOMPARE(dialog.presses.size(), reaches ? 1u : 0u);
        if (reaches) {
            QCOMPARE(dialog.presses[0].button, Qt::MouseButton(button));
            QCOMPARE(dialog.presses[0].client, client);
        }
    });
}

void DialogTest::controlsById()
{
    TestDlg dialog;
    RunModal(dialog, [&] {
        dialog.SetDlgItemText(1008, QStringLiteral("1B 2H"));
        QCOMPARE(dialog.GetDlgItemText(1008), QStringLiteral("1B 2H"));
        dialog.SetDlgItemText(1004, QStringLiteral("枠"));
        QCOMPARE(qobject_cast<QGroupBox*>(dialog.GetDlgItem(1004))->title(), QStringLiteral("枠"));

        dialog.EnableItem(1005, false);
        QVERIFY(!dialog.IsItemEnabled(1005));
        QTest::mouseClick(dialog.GetDlgItem(1005), Qt::LeftButton);
        QVERIFY(dialog.commands.empty());
        dialog.EnableItem(1005, true);
        QVERIFY(dialog.IsItemEnabled(1005));

        dialog.ShowItem(1009, false);
        QVERIFY(!dialog.GetDlgItem(1009)->isVisible());
        dialog.ShowItem(1009, true);
        QVERIFY(dialog.GetDlgItem(1009)->isVisible());

        const QRect place(10, 20, 390, 250);
        dialog.MoveItem(1012, place);
        QCOMPARE(dialog.ItemRect(1012), place);

        CFont font;
        font.CreateFont(18, 8, 700, QStringLiteral("ＭＳ　ゴシック"));
        dialog.SetItemFont(1007, font);
        QCOMPARE(dialog.GetDlgItem(1007)->font().pixelSize(), 18);

        // Unknown ids and the ids of unnamed labels address nothing.
        QVERIFY(!dialog.GetDlgItem(IDC_STATIC));
        QVERIFY(!dialog.GetDlgItem(4242));
        dialog.SetDlgItemText(4242, QStringLiteral("x"));
        QVERIFY(dialog.GetDlgItemText(4242).isEmpty());
        QVERIFY(!dialog.IsItemEnabled(4242));
    });
    QVERIFY(!dialog.GetDlgItem(1008));
}

void DialogTest::listBox()
{
    TestDlg dialog;
    RunModal(dialog, [&] {
        const int list = 1007;
        for (const char* line : {"【1】0123   1B 2H", "【2】9876   0B 0H", "【3】4567   0B 1H"})
            dialog.ListAddString(list, QString::fromUtf8(line));
        QCOMPARE(dialog.ListCount(list), 3);
        QCOMPARE(dialog.ListText(list, 2), QStringLiteral("【3】4567   0B 1H"));  // unsorted: appended last

        dialog.ListDeleteString(list, 0);
        QCOMPARE(dialog.ListCount(list), 2);
        QCOMPARE(dialog.ListText(list, 0), QStringLiteral("【2】9876   0B 0H"));
        dialog.ListDeleteString(list, 7);
        dialog.ListDeleteString(list, -1);
        QCOMPARE(dialog.ListCount(list), 2);
        QVERIFY(dialog.ListText(list, 5).isEmpty());

        dialog.ListReset(list);
        QCOMPARE(dialog.ListCount(list), 0);
    });
}

void DialogTest::windowMenuDeliversItsCommand_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("result");

    QTest::newRow("alt+space, own item") << int(Qt::Key_Space) << int(Qt::AltModifier) << "版(&A)..." << kLeftOpen;
    QTest::newRow("shift+f10, own item") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "版(&A)..." << kLeftOpen;
    QTest::newRow("menu key, close") << int(Qt::Key_Menu) << int(Qt::NoModifier) << "閉じる(&C)\tAlt+F4"
                                     << IDCANCEL;
}

void DialogTest::windowMenuDeliversItsCommand()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, choice);
    QFETCH(int, result);

    TestDlg dialog;
    QStringList entries;
    const int ended = RunModal(dialog, [&] {
        WhenNextLoopRuns([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction* wanted = nullptr;
            for (QAction* action : menu->actions()) {
                entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
                if (action->text() == choice)
                    wanted = action;
            }
            if (wanted)
                menu->setActiveAction(wanted);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(dialog.GetDlgItem(1013), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!QApplication::activePopupWidget());
    });
    QCOMPARE(entries, QStringList({"移動(&M)", "閉じる(&C)\tAlt+F4", "-", "版(&A)..."}));
    QCOMPARE(dialog.sysCommands, QList<int>{choice.startsWith("版") ? 16 : SC_CLOSE});
    QVERIFY(dialog.commands.empty());  // the focused button was not pressed
    QCOMPARE(ended, result);
}

void DialogTest::nestedWindowStacksOnItsOwner()
{
    TestDlg main;
    AfxGetApp()->SetMainWindow(&main);
    RunModal(main, [&] {
        TestDlg score(IDD_SCORE);
        const int ended = RunModal(score, [&] {
            QCOMPARE(score.window()->parentWidget(), main.window());
            TestDlg about(IDD_ABOUTBOX);
            RunModal(about, [&] { QCOMPARE(about.window()->parentWidget(), score.window()); });
            QTest::keyClick(score.GetDlgItem(1014), Qt::Key_Escape);
        });
        QCOMPARE(ended, IDCANCEL);
        QVERIFY(main.IsOpen());
    });
    AfxGetApp()->SetMainWindow(nullptr);
}

void DialogTest::helpKeyFromNestedWindowReachesMainWindow_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("reaches");

    QTest::newRow("plain") << int(Qt::NoModifier) << true;
    QTest::newRow("keypad flag only") << int(Qt::KeypadModifier) << true;
    QTest::newRow("shift") << int(Qt::ShiftModifier) << false;
    QTest::newRow("ctrl") << int(Qt::ControlModifier) << false;
    QTest::newRow("alt") << int(Qt::AltModifier) << false;
}

void DialogTest::helpKeyFromNestedWindowReachesMainWindow()
{
    QFETCH(int, modifiers);
    QFETCH(bool, reaches);

    TestDlg main;
    TestDlg nested(IDD_MANUAL);
    AfxGetApp()->SetMainWindow(&main);
    RunModal(main, [&] {
        RunModal(nested, [&] {
            QTest::keyClick(nested.GetDlgItem(1029), Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
        });
        QTest::keyClick(main.GetDlgItem(1013), Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
    });
    AfxGetApp()->SetMainWindow(nullptr);
    QCOMPARE(main.commands, reaches ? QList<int>({ID_HELP, ID_HELP}) : QList<int>());
    QVERIFY(nested.commands.empty());
}

NUMAPP_DIALOG_TEST_MAIN(DialogTest)
#include "dialog_test.moc"
