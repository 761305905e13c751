// Windows built from the real templates, driven through real widgets.
#include "resources/control_ids.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_controls.h"
#include "tests/support/dialog_items.h"
#include "tests/support/face_files.h"
#include "dialogs/dialog_units.h"
#include "dialogs/gdi.h"
#include "tests/support/modal_steps.h"
#include "tests/support/source_tree.h"
#include "resources/resources.h"
#include "tests/support/test_main.h"
#include "dialogs/win_app.h"
#include "tests/support/window_test.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Records what reaches it; its command table covers TRY, the keypad and help.
class TestDlg : public CDialog {
public:
    // Without an argument the window is the game's. The other templates use the same recorders, so
    // a test can tell from these lists which of several open windows got a command.
    explicit TestDlg(int templateId = IDD_GAME) : CDialog(templateId) {}

    // One mouse press as the window's own handlers get it, in the window's client coordinates and
    // not in those of the control under the mouse.
    struct Press {
        Qt::MouseButton button;
        QPoint client;
    };

    // Ids in order of arrival. Just the three handlers of the command table add to it, so a click
    // on IDOK ends the window and leaves this list empty.
    QList<int> commands;
    std::vector<Press> presses;
    // Recorded before the base class acts on the command, so an entry is there even when that
    // command ends the window.
    QList<int> sysCommands;
    QList<int> keysDown;  // every key offered to OnKeyDown, none used
    // Counts the requests to cancel, refused ones included.
    int cancels = 0;
    // Set before the window is asked to close: OnCancel then counts the request but does not pass
    // it on, and the window stays open.
    bool refuseCancel = false;
    // Set before DoModal, since OnInitDialog reads it once while the window is being set up.
    bool endDuringInit = false;
    std::optional<CtlColor> resultBoxColour;  // given to the result box

protected:
    bool OnInitDialog() override
    {
        // The separator comes before the item, and windowMenuDeliversItsCommand expects them in
        // that order at the end of the window menu.
        AppendMenuSeparator();
        AppendMenuItem(IDM_ABOUTBOX, QStringLiteral("版(&A)..."));
        // Ends the window before its event loop has begun. IDCANCEL must then come back from
        // DoModal, as endingDuringInitSkipsTheLoop checks.
        if (endDuringInit)
            EndDialog(IDCANCEL);
        return true;
    }
    void OnCtlColor(CtlColor& colour, int controlId) override
    {
        // Other controls, and the result box too while no colour is set, keep the colours they
        // came with. ctlColourShowsInPixels compares a digit box left alone in this way.
        if (controlId == IDC_RESULT && resultBoxColour)
            colour = *resultBoxColour;
    }
    void OnLButtonDown(QPoint client) override { presses.push_back({Qt::LeftButton, client}); }
    void OnRButtonDown(QPoint client) override { presses.push_back({Qt::RightButton, client}); }
    void OnSysCommand(int commandId) override
    {
        // Recording alone would swallow the command: the base class must still get it, or choosing
        // Close in the window menu would no longer end the window with IDCANCEL.
        sysCommands.push_back(commandId);
        CDialog::OnSysCommand(commandId);
    }
    bool OnKeyDown(const QKeyEvent& key) override
    {
        keysDown.push_back(key.key());
        // False says the key was not used, so it goes on to its usual handling. With true here,
        // arrows, Enter and Escape could not be tested through this class.
        return false;
    }
    void OnCancel() override
    {
        // Counted before the refusal is looked at, so a test can see that the window was asked
        // although nothing closed.
        ++cancels;
        if (!refuseCancel)
            CDialog::OnCancel();
    }
    std::span<const CommandEntry> MessageMap() const override;

private:
    // The handlers do no more than note the id. The two single entries take no argument and name
    // their id themselves, while the range handler is told which id of its range was meant.
    void OnTry() { commands.push_back(IDC_TRY); }
    void OnKey(int id) { commands.push_back(id); }
    void OnHelp() { commands.push_back(ID_HELP); }

    static const CommandEntry kMessageMap[];
};

// Both ends of the range belong to it: IDC_KEY1 and IDC_SWAP reach OnKey, and so does IDC_KEY0
// between them. IDC_SCORE stands in no row, which gives clickReachesHandlerById its unbound
// button. The handlers are private, and the table may name them because it is a static member of
// the class.
const CommandEntry TestDlg::kMessageMap[] = {
    OnCommand<&TestDlg::OnTry>(IDC_TRY),
    OnCommandRange<&TestDlg::OnKey>(IDC_KEY1, IDC_SWAP),
    OnCommand<&TestDlg::OnHelp>(ID_HELP),
};

std::span<const CommandEntry> TestDlg::MessageMap() const
{
    // The span does not own the rows. It stays valid after the call because the table is static.
    return kMessageMap;
}

// The layer's own units for a template: its dialog font's.
DialogUnits UnitsOf(int templateId)
{
    // The id must be that of an existing template, as the pointer found is dereferenced at once.
    return DialogUnits::ForFont(DialogFont(*FindDialogTemplate(templateId)));
}

// Turns a rectangle in dialog units into the pixels expected on screen, with the units of that
// template's own font. The tests can so state positions as the template does and hold for whatever
// size the font gives.
QRect PixelsOf(int templateId, const QRect& units)
{
    return UnitsOf(templateId).ToPixels(units.x(), units.y(), units.width(), units.height());
}

// Names a control in failure messages by class, text and place, such as QPushButton "OK" at 10,20
// 75x23. A label's text is cut to 12 characters to keep the long manual pages out of the message,
// and a control of another class gets an empty text.
QString Describe(const QWidget* control)
{
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(control))
        text = label->text().left(12);
    else if (const auto* group = qobject_cast<const QGroupBox*>(control))
        text = group->title();
    const QRect r = control->geometry();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(control->metaObject()->className(), text)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// Reduces a widget to the word used in the test tables. A label that holds a picture counts as an
// icon, so a label's kind depends on its content and not just its class.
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
    // A control must have the focus already, for the walk starts there and ends when the chain,
    // which is a ring, comes back to it.
    QWidget* start = dialog.window()->focusWidget();
    QWidget* widget = start;
    do {
        // The chain also holds widgets that Tab skips, such as labels, so the policy is checked
        // first. Both StrongFocus and WheelFocus contain the TabFocus bit and pass.
        if (widget->focusPolicy() & Qt::TabFocus) {
            // A tab stop that is not among the candidates leaves no trace in the result. The
            // caller must list the stops it expects and check separately that other controls
            // refuse the focus.
            for (int id : candidates) {
                if (dialog.GetDlgItem(id) == widget)
                    order.push_back(id);
            }
        }
        widget = widget->nextInFocusChain();
    } while (widget && widget != start);
    return order;
}

// What a control's template row can change in it, as one line.
QString ShapeOf(const QWidget* control)
{
    // isVisibleTo asks whether the control would show if its parent did. The parent in
    // everyStyleBitShowsInTheControl is never shown, so isVisible would be false for each control
    // and a hidden one could not be told apart.
    QStringList shape{QStringLiteral("focus %1").arg(control->focusPolicy()),
                      control->isVisibleTo(control->parentWidget()) ? QStringLiteral("shown")
                                                                    : QStringLiteral("hidden")};
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        shape << QStringLiteral("default %1 flat %2").arg(button->isDefault()).arg(button->isFlat());
    // These checks add up and do not exclude one another: a list box is a QFrame as well, so its
    // line holds both the frame and the scroll bar policy.
    if (const auto* frame = qobject_cast<const QFrame*>(control))
        shape << QStringLiteral("frame %1").arg(frame->frameStyle());
    if (const auto* list = qobject_cast<const QListWidget*>(control))
        shape << QStringLiteral("scroll %1").arg(list->verticalScrollBarPolicy());
    // The text flags cover what the other properties miss, such as alignment. A style bit whose
    // effect is found in none of the values gathered here would make
    // everyStyleBitShowsInTheControl fail.
    if (const auto* label = dynamic_cast<const StaticLabel*>(control))
        shape << QStringLiteral("text flags %1").arg(label->textFlags(), 0, 16);
    return shape.join(QStringLiteral(", "));
}

// What keeps rectangles, given row by row, from forming a grid: one size,
// each row at one top, each column at one left, and between neighbours one
// gap across and one down, within `slack`, none touching. Empty when they do.
QString GridFault(const QList<QList<QRect>>& rows, int slack)
{
    // Empty until the first gap in that direction is seen. That first gap then sets the measure
    // for the later ones, and a grid of one row or one column leaves the other value empty.
    std::optional<int> across, down;
    auto sameGap = [slack](std::optional<int>& gap, int seen) {
        if (!gap)
            gap = seen;
        // The first gap is compared with itself, so for it just the test for more than zero
        // counts. With slack 1 and a first gap of 3, later gaps of 2 to 4 pass. A gap of 0 means
        // touching and fails whatever the slack.
        return seen > 0 && std::abs(seen - *gap) <= slack;
    };
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QRect& at = rows[r][c];
            const QString where = QStringLiteral("row %1, column %2: ").arg(r + 1).arg(c + 1);
            // The top left rectangle gives the size, the first of each row its top and the first
            // row the left edges. The first row must therefore be at least as long as the others.
            if (at.size() != rows[0][0].size())
                return where + QStringLiteral("another size");
            if (at.top() != rows[r][0].top())
                return where + QStringLiteral("off its row");
            if (at.left() != rows[0][c].left())
                return where + QStringLiteral("off its column");
            // The gap is taken from x and width because QRect's right() is one less than their
            // sum. A key at 10, 20 wide, with the next at 33 gives 33 - 10 - 20 = 3, where right()
            // would give 4.
            if (c > 0 && !sameGap(across, at.left() - rows[r][c - 1].x() - rows[r][c - 1].width()))
                return where + QStringLiteral("another gap across, or touching");
            if (r > 0 && !sameGap(down, at.top() - rows[r - 1][c].y() - rows[r - 1][c].height()))
                return where + QStringLiteral("another gap down, or touching");
        }
    }
    return {};
}

// The rectangle as the template has it, in dialog units, from the first control with that id. An
// id the template lacks gives an empty rectangle, which GridFault reports as another size when its
// neighbours are real.
QRect TemplateRect(int templateId, int id)
{
    for (const ControlTemplate& control : FindDialogTemplate(templateId)->controls) {
        if (control.id == id)
            return {control.x, control.y, control.cx, control.cy};
    }
    return {};
}

// Asks the given test once for each pixel and counts the hits. Callers compare the count with a
// threshold or with zero, so the exact shape of the glyphs does not matter.
int CountPixels(const QImage& image, const std::function<bool(QColor)>& wanted)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += wanted(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

// Takes the full red of a glyph's inside and leaves out its blended edges: halfway between red and
// green is about 128,128,0, which fails on both counts.
bool IsPureRed(QColor c) { return c.red() > 230 && c.green() < 40 && c.blue() < 40; }

}  // namespace

// Each window test makes its dialog, runs its checks through RunModal while the window is open and
// looks at the recorders afterwards. As Q_OBJECT stands in a .cpp, the .moc include at the end of
// the file is needed for the class to link.
class DialogTest : public WindowTest {
    Q_OBJECT

private slots:
    // Qt Test calls this once, ahead of the first test.
    void initTestCase();
    void templateFontUnitsArePlausible();
    void mulDivRoundsHalfUp_data();
    void mulDivRoundsHalfUp();
    void controlsFollowTheTemplate_data();
    void controlsFollowTheTemplate();
    void windowHasCaptionAndFixedSize_data();
    void windowHasCaptionAndFixedSize();
    // Qt Test does not run a slot whose name ends in _data as a test of its own, so this one can
    // serve as a common table.
    void everyTemplate_data();
    // Qt Test finds a test's rows by name, the test's own name with _data added. Tests that share
    // the table of templates therefore need a forwarding slot each.
    void controlsLieInsideAndButtonsDoNotOverlap_data() { everyTemplate_data(); }
    void controlsLieInsideAndButtonsDoNotOverlap();
    void layoutKeepsTheTemplatesOrderAndSizes_data() { everyTemplate_data(); }
    void layoutKeepsTheTemplatesOrderAndSizes();
    void keypadAndBoardKeepTheirGrids_data();
    void keypadAndBoardKeepTheirGrids();
    void noControlTakesAnInputMethod_data() { everyTemplate_data(); }
    void noControlTakesAnInputMethod();
    void everyStyleBitShowsInTheControl_data() { everyTemplate_data(); }
    void everyStyleBitShowsInTheControl();
    void buttonsKeepQtFromPressingThem();
    void flatButtonStillHasAFrame();
    void templateHiddenControlsAndIcon();
    void versionTextsAreTheChangelogs();
    void ampersandMarksAnAccessKeyUnlessNoPrefix();
    void tabOrderIsTemplateOrder();
    void clickReachesHandlerById_data();
    void clickReachesHandlerById();
    void keysGiveTheirCommands_data();
    void keysGiveTheirCommands();
    void keyReachesTheWindowOnce_data();
    void keyReachesTheWindowOnce();
    void closeBoxAsksTheWindow();
    void endingDuringInitSkipsTheLoop();
    void ctlColourShowsInPixels_data();
    void ctlColourShowsInPixels();
    void pressReachesWindowInClientCoordinates_data();
    void pressReachesWindowInClientCoordinates();
    void controlsById();
    void listBox();
    void listBoxShowsItsFocus_data();
    void listBoxShowsItsFocus();
    void windowMenuDeliversItsCommand_data();
    void windowMenuDeliversItsCommand();
    void nestedWindowStacksOnItsOwner();
    void helpKeyFromNestedWindowReachesMainWindow_data();
    void helpKeyFromNestedWindowReachesMainWindow();
};

void DialogTest::initTestCase()
{
    // The style has to be in place before a window is built, because later tests compare pixels
    // with palette colours and look for the frame of a flat button.
    AfxGetApp()->Enable3dControlsStatic();
}

void DialogTest::templateFontUnitsArePlausible()
{
    const DialogUnits units = UnitsOf(IDD_GAME);
    // Ranges and not exact values, since the measure of a 12 pixel font can differ a little with
    // the font's version and how it is drawn. A wrong face or size would fall outside or fail the
    // checks below.
    QVERIFY2(units.baseX >= 5 && units.baseX <= 8, qPrintable(QString::number(units.baseX)));
    QVERIFY2(units.baseY >= 12 && units.baseY <= 16, qPrintable(QString::number(units.baseY)));

    TestDlg dialog;
    // The steps given to RunModal run while the window is open. A failed check in them returns
    // from the lambda and not from the test function, so whatever follows RunModal is still
    // carried out.
    RunModal(dialog, [&] {
        QVERIFY(DrawnFromFamily(dialog.window()->font(), QStringLiteral("IPAPGothic")));
        QCOMPARE(dialog.window()->font().pixelSize(), 12);
    });
}

void DialogTest::mulDivRoundsHalfUp_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("expected");

    // 7 * 7 / 4 is 12.25 and goes down to 12, while 10 * 7 / 4 is 17.5 and goes up to 18. Plain
    // integer division would give 17 for the second.
    QTest::newRow("rounds down") << 7 << 7 << 4 << 12;      // 12.25
    QTest::newRow("half goes up") << 10 << 7 << 4 << 18;    // 17.5
    // The product, 6000000000, does not fit in 32 bits though the result does, so the product must
    // be formed in a wider type.
    QTest::newRow("no overflow") << 2000000000 << 3 << 4 << 1500000000;
    QTest::newRow("zero") << 0 << 7 << 4 << 0;
    // 9 * 96 / 72 is exactly 12, the pixel size templateFontUnitsArePlausible expects of the
    // dialog font.
    QTest::newRow("nine points") << 9 << 96 << 72 << 12;
}

void DialogTest::mulDivRoundsHalfUp()
{
    QFETCH(int, number);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(int, expected);

    // The arguments are number, numerator, denominator: the first two are multiplied before the
    // division, so the rounding happens once, at the end.
    QCOMPARE(MulDiv(number, numerator, denominator), expected);
}

void DialogTest::controlsFollowTheTemplate_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("units");  // the template's rectangle in dialog units

    QTest::newRow("exit") << IDD_GAME << IDOK << "button" << "終  了" << QRect(168, 167, 46, 14);
    QTest::newRow("history frame") << IDD_GAME << IDC_HISTORY_FRAME << "group" << "はずれデータ" << QRect(114, 7, 102, 139);
    QTest::newRow("try") << IDD_GAME << IDC_TRY << "button" << "Ｔ Ｒ Ｙ ！" << QRect(38, 97, 67, 20);
    // The text Static comes from the template and is still there because TestDlg does not set a
    // text of its own.
    QTest::newRow("result box") << IDD_GAME << IDC_RESULT << "label" << "Static" << QRect(13, 18, 92, 32);
    QTest::newRow("history") << IDD_GAME << IDC_HISTORY << "list" << "" << QRect(118, 22, 93, 116);
    QTest::newRow("digit 4") << IDD_GAME << DigitBoxId(4) << "label" << "" << QRect(79, 54, 17, 32);
    QTest::newRow("swap") << IDD_GAME << IDC_SWAP << "button" << "←→" << QRect(84, 119, 20, 20);
    QTest::newRow("help") << IDD_GAME << ID_HELP << "button" << "ヘルプ" << QRect(117, 167, 46, 14);
    QTest::newRow("next game") << IDD_GAME << IDC_NEXT_GAME << "button" << "次のゲーム" << QRect(117, 151, 46, 14);
    QTest::newRow("score ok") << IDD_SCORE << IDOK << "button" << "OK" << QRect(26, 124, 50, 14);
    QTest::newRow("average") << IDD_SCORE << IDC_AVERAGE << "label" << "０．０００ 回" << QRect(76, 91, 67, 8);
    QTest::newRow("forward") << IDD_MANUAL << IDC_FORWARD << "button" << ">>" << QRect(214, 2, 14, 16);
    QTest::newRow("rules") << IDD_MANUAL << IDC_RULES_PAGE << "label" << "【数当てゲームルール説明】"
                           << QRect(61, 66, 82, 52);
}

void DialogTest::controlsFollowTheTemplate()
{
    QFETCH(int, templateId);
    QFETCH(int, id);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, units);

    TestDlg dialog(templateId);
    RunModal(dialog, [&] {
        QWidget* widget = dialog.GetDlgItem(id);
        QVERIFY(widget);
        // The control must be a direct child of the window. Its geometry is then in window
        // coordinates and can be compared with the template's rectangle.
        QCOMPARE(widget->parentWidget(), dialog.window());
        QCOMPARE(KindOf(widget), kind);
        QCOMPARE(ItemText(dialog, id), text);
        QCOMPARE(dialog.ItemRect(id), PixelsOf(templateId, units));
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

    // Just the size matters, so the rectangle starts at 0,0 and its position is dropped after the
    // conversion.
    const QSize expected = PixelsOf(templateId, QRect(QPoint(0, 0), units)).size();
    TestDlg dialog(templateId);
    RunModal(dialog, [&] {
        QDialog* window = dialog.window();
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->size(), expected);
        // Smallest and largest size both equal to the actual size are what keep the user from
        // resizing the window.
        QCOMPARE(window->minimumSize(), expected);
        QCOMPARE(window->maximumSize(), expected);
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowTitleHint);
        QVERIFY(window->windowFlags() & Qt::WindowSystemMenuHint);
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    });
}

void DialogTest::everyTemplate_data()
{
    QTest::addColumn<int>("templateId");
    QTest::newRow("version box") << IDD_ABOUTBOX;
    QTest::newRow("game") << IDD_GAME;
    QTest::newRow("score") << IDD_SCORE;
    QTest::newRow("manual") << IDD_MANUAL;
}

// Hidden controls too: a manual page shown later must fit as well.
void DialogTest::controlsLieInsideAndButtonsDoNotOverlap()
{
    QFETCH(int, templateId);

    TestDlg dialog(templateId);
    RunModal(dialog, [&] {
        const QWidget* window = dialog.window();
        // Direct children only: a list box has a viewport and scroll bars inside it, and these
        // would spoil the count against the template.
        const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(controls.size(), qsizetype(FindDialogTemplate(templateId)->controls.size()));
        // Only buttons are held apart from each other. Other controls may overlap on purpose: the
        // history list at 118,22, sized 93x116, lies inside its frame at 114,7, sized 102x139.
        QList<const QWidget*> buttons;
        for (const QWidget* control : controls) {
            QVERIFY2(!control->geometry().isEmpty(), qPrintable(Describe(control)));
            QVERIFY2(window->rect().contains(control->geometry()), qPrintable(Describe(control)));
            if (qobject_cast<const QPushButton*>(control))
                buttons << control;
        }
        QVERIFY(!buttons.isEmpty());
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            // Starting at i + 1 compares each pair once and no button with itself.
            for (qsizetype j = i + 1; j < buttons.size(); ++j) {
                QVERIFY2(!buttons[i]->geometry().intersects(buttons[j]->geometry()),
                         qPrintable(Describe(buttons[i]) + QStringLiteral(" overlaps ") + Describe(buttons[j])));
            }
        }
    });
}

// The windows take single keys, never text: an input method (a Japanese one
// composing kana) is offered no control, a list box not even while its
// current line could be edited.
void DialogTest::noControlTakesAnInputMethod()
{
    QFETCH(int, templateId);

    const auto takesInputMethod = [](QWidget* control) {
        // Qt asks a widget in this way whether it wants an input method. A widget that gives no
        // answer leaves the value unset, which reads as false.
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(control, &query);
        return query.value(Qt::ImEnabled).toBool();
    };
    TestDlg dialog(templateId);
    RunModal(dialog, [&] {
        // Here the search goes down through the children as well, so the viewport inside a list
        // box is asked too.
        for (QWidget* control : dialog.window()->findChildren<QWidget*>()) {
            QVERIFY2(!takesInputMethod(control), qPrintable(Describe(control)));
            if (auto* list = qobject_cast<QListWidget*>(control)) {
                // Given the list as its parent, the line is added to it at once and deleted with
                // it.
                auto* line = new QListWidgetItem(QStringLiteral("【1】1234   0B 1H"), list);
                // The line is made editable before it becomes the current one, because Qt's item
                // views look at the current line's flags when it changes to decide whether to take
                // an input method.
                line->setFlags(line->flags() | Qt::ItemIsEditable);
                list->setCurrentItem(line);
                QVERIFY2(!takesInputMethod(list), qPrintable(Describe(list) + QStringLiteral(", line editable")));
            }
        }
    });
}

// Whatever the scale, a control further right or lower in the template is
// further right or lower on screen, and controls of one template size have
// one pixel size: the keypad keys, the digit boxes, the command buttons.
void DialogTest::layoutKeepsTheTemplatesOrderAndSizes()
{
    QFETCH(int, templateId);

    const std::span<const ControlTemplate> controls = FindDialogTemplate(templateId)->controls;
    TestDlg dialog(templateId);
    RunModal(dialog, [&] {
        // The loops below match widget and template row by index, so this relies on the controls
        // being created in template order. The count is compared first to keep the index in range.
        const QList<QWidget*> built = dialog.window()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(built.size(), qsizetype(controls.size()));
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // Both loops run over the whole template, so each pair comes up in both orders and
            // testing for less than is enough. Equal positions in the template are not judged.
            for (std::size_t j = 0; j < controls.size(); ++j) {
                const ControlTemplate& a = controls[i];
                const ControlTemplate& b = controls[j];
                const QRect pa = built[qsizetype(i)]->geometry();
                const QRect pb = built[qsizetype(j)]->geometry();
                const QByteArray pair = (Describe(built[qsizetype(i)]) + QStringLiteral(" / ")
                                         + Describe(built[qsizetype(j)])).toUtf8();
                // Strictly less: two controls one unit apart must not round to the same pixel.
                if (a.x < b.x)
                    QVERIFY2(pa.x() < pb.x(), pair.constData());
                if (a.y < b.y)
                    QVERIFY2(pa.y() < pb.y(), pair.constData());
                // Equal widths must not depend on where a control stands. At 1.5 pixels a unit, a
                // width of 1 found from rounded edges would be 2 pixels at x 0 (0 to 2) but 1
                // pixel at x 1 (2 to 3); converted on its own, it is 2 in both places.
                if (a.cx == b.cx)
                    QVERIFY2(pa.width() == pb.width(), pair.constData());
                if (a.cy == b.cy)
                    QVERIFY2(pa.height() == pb.height(), pair.constData());
            }
        }
    });
}

// No bit a template sets is ignored: each control built without one of its
// bits comes out different.
void DialogTest::everyStyleBitShowsInTheControl()
{
    QFETCH(int, templateId);

    const DialogUnits units = UnitsOf(templateId);
    // Never shown. It owns the controls created below, the trial ones included, and deletes them
    // when the test row ends.
    QWidget parent;
    for (const ControlTemplate& control : FindDialogTemplate(templateId)->controls) {
        const QString built = ShapeOf(CreateControl(control, units, &parent));
        // The bit is unsigned, so shifting the topmost one out gives 0 and ends the loop once each
        // bit has had its turn.
        for (unsigned bit = 1; bit != 0; bit <<= 1) {
            if (!(control.style & bit))
                continue;
            // A copy, so the template itself stays as it is for the next bit. For a style of 0x5
            // the control is built once with 0x4 and once with 0x1, and both must differ from the
            // full one.
            ControlTemplate without = control;
            without.style &= ~bit;
            // The comparison sees just what ShapeOf describes. A new style bit that changes
            // something else in a control needs a matching entry there.
            QVERIFY2(ShapeOf(CreateControl(without, units, &parent)) != built,
                     qPrintable(QStringLiteral("\"%1\" (%2) without bit 0x%3: %4")
                                    .arg(QString::fromUtf8(control.text))
                                    .arg(control.id)
                                    .arg(bit, 0, 16)
                                    .arg(built)));
        }
    }
}

void DialogTest::keypadAndBoardKeepTheirGrids_data()
{
    QTest::addColumn<QList<QList<int>>>("grid");  // control ids, row by row

    // Twelve keys give two gaps across in the first three columns plus one to the right-hand keys,
    // and two down. The other two grids are a single column and a single row, so GridFault checks
    // gaps in one direction there.
    QTest::newRow("keypad, 3 rows of 4 keys")
        << QList<QList<int>>{{DigitKeyId(1), DigitKeyId(2), DigitKeyId(3), IDC_SWAP},
                             {DigitKeyId(4), DigitKeyId(5), DigitKeyId(6), IDC_PLUS_ONE},
                             {DigitKeyId(7), DigitKeyId(8), DigitKeyId(9), IDC_MINUS_ONE}};
    QTest::newRow("０ above the keypad's first column") << QList<QList<int>>{{DigitKeyId(0)}, {DigitKeyId(1)}};
    QTest::newRow("the four digit boxes in a row")
        << QList<QList<int>>{{DigitBoxId(1), DigitBoxId(2), DigitBoxId(3), DigitBoxId(4)}};
}

// A key or a digit box moved by one dialog unit leaves its grid: in the
// template, where the gaps are equal to the unit, and on screen, where
// rounding to pixels may make them differ by one but no two controls touch.
void DialogTest::keypadAndBoardKeepTheirGrids()
{
    QFETCH(QList<QList<int>>, grid);

    QList<QList<QRect>> units;
    for (const QList<int>& row : grid) {
        units << QList<QRect>{};
        for (int id : row)
            units.back() << TemplateRect(IDD_GAME, id);
    }
    // Slack 0, since the template's numbers are exact and a key off by one unit must show.
    QString fault = GridFault(units, 0);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("template: ") + fault));

    TestDlg dialog;
    RunModal(dialog, [&] {
        QList<QList<QRect>> pixels;
        for (const QList<int>& row : grid) {
            pixels << QList<QRect>{};
            for (int id : row)
                pixels.back() << dialog.ItemRect(id);
        }
        // Rounding can move a gap by one. At 1.5 pixels a unit, keys 20 units wide at 0, 23 and 46
        // land on 0, 35 and 69 with a width of 30, which leaves gaps of 5 and 4 for the same 3
        // units.
        fault = GridFault(pixels, 1);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("on screen: ") + fault));
    });
}

void DialogTest::buttonsKeepQtFromPressingThem()
{
    TestDlg game;
    RunModal(game, [&] {
        for (int id : {IDOK, IDC_TRY, IDC_KEY1, IDC_SWAP, ID_HELP, IDC_SCORE, IDC_NEXT_GAME}) {
            auto* button = qobject_cast<QPushButton*>(game.GetDlgItem(id));
            QVERIFY(button);
            QVERIFY2(button->isFlat(), qPrintable(QString::number(id)));
            // QPushButton turns this on by itself inside a QDialog, and the dialog would then
            // press a button on Enter. It must be off so that Enter is left to the window's own
            // rules, tested in keysGiveTheirCommands.
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
            QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
        }
    });
    // The score window shows the other case: OK has the look of a default button from its
    // template, and yet autoDefault stays off for both buttons.
    TestDlg score(IDD_SCORE);
    RunModal(score, [&] {
        auto* ok = qobject_cast<QPushButton*>(score.GetDlgItem(IDOK));
        auto* clear = qobject_cast<QPushButton*>(score.GetDlgItem(IDC_CLEAR));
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
        QWidget* key = dialog.GetDlgItem(IDC_KEY1);
        const QImage image = key->grab().toImage();
        const QPalette& palette = key->palette();
        // Half the height, used both as the row for the left and right edges and as the column for
        // the top edge. It keeps the samples away from the corners.
        const int middle = image.height() / 2;
        QCOMPARE(image.pixelColor(0, middle), palette.color(QPalette::Shadow));
        QCOMPARE(image.pixelColor(image.width() - 1, middle), palette.color(QPalette::Shadow));
        QCOMPARE(image.pixelColor(middle, 0), palette.color(QPalette::Shadow));
        // Two pixels in from the corner lies the button's plain face, so the dark line is a frame
        // and not the colour of the whole button.
        QCOMPARE(image.pixelColor(2, 2), palette.color(QPalette::Button));
        // Were the two colours equal, the four comparisons above would hold without a frame.
        QVERIFY(palette.color(QPalette::Shadow) != palette.color(QPalette::Button));
    });
}

void DialogTest::templateHiddenControlsAndIcon()
{
    TestDlg manual(IDD_MANUAL);
    RunModal(manual, [&] {
        // The manual's pages are all built at once and start hidden. The window itself is on
        // screen here, so isVisible is false because of the control's own state.
        for (int id : {IDC_VERSION_PAGE, IDC_RULES_PAGE, IDC_INSTRUCTIONS_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT, IDC_VERSION_ICON})
            QVERIFY2(!manual.GetDlgItem(id)->isVisible(), qPrintable(QString::number(id)));
        for (int id : {IDOK, IDC_BACK, IDC_FORWARD})
            QVERIFY(manual.GetDlgItem(id)->isVisible());
        QCOMPARE(KindOf(manual.GetDlgItem(IDC_VERSION_ICON)), QStringLiteral("icon"));
        QCOMPARE(ItemText(manual, IDC_COPYRIGHT), QStringLiteral("Copyright (C) 2026年12月 NumApp 開発者"));
    });
    TestDlg about(IDD_ABOUTBOX);
    RunModal(about, [&] {
        const auto labels = about.window()->findChildren<QLabel*>();
        // Found by its picture, as the other labels in this box hold text.
        const auto icon = std::find_if(labels.begin(), labels.end(),
                                       [](QLabel* label) { return !label->pixmap().isNull(); });
        QVERIFY(icon != labels.end());
        QCOMPARE((*icon)->pixmap().size(), QSize(32, 32));
        // Just the corner is compared: the template gives the icon 20x20 units, while the picture
        // keeps its own 32x32 pixels.
        QCOMPARE((*icon)->pos(), PixelsOf(IDD_ABOUTBOX, QRect(11, 17, 20, 20)).topLeft());
        QVERIFY((*icon)->isVisible());
        // With this attribute a press on the icon goes to the window beneath it.
        QVERIFY((*icon)->testAttribute(Qt::WA_TransparentForMouseEvents));
    });
}

// The version box and the manual's first page show the release the
// changelog numbers, and change with it.
void DialogTest::versionTextsAreTheChangelogs()
{
    const QString version = ChangelogVersion();
    // An empty version would let a label with no number after its text pass, so it is ruled out
    // first.
    QVERIFY(!version.isEmpty());
    TestDlg about(IDD_ABOUTBOX);
    RunModal(about, [&] {
        QStringList texts;
        for (QLabel* label : about.window()->findChildren<QLabel*>())
            texts << label->text();
        // The box's text has a space before Version and the manual's below has none. Both are
        // matched exactly as they stand.
        QVERIFY2(texts.contains(QString::fromUtf8("数当てゲーム Version ") + version), qPrintable(texts.join(u" | ")));
    });
    TestDlg manual(IDD_MANUAL);
    RunModal(manual, [&] { QCOMPARE(ItemText(manual, IDC_VERSION_NAME), QString::fromUtf8("数当てゲームVersion ") + version); });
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
        // The pictures of the two labels are compared as a whole, which works just because their
        // sizes agree.
        QCOMPARE(labels[0]->size(), labels[1]->size());
        labels[0]->setText(QStringLiteral("R&D"));
        // Where & marks an access key, && stands for one plain &. Both labels must therefore draw
        // R&D, and the pictures are equal.
        labels[1]->setText(QStringLiteral("R&&D"));
        QCOMPARE(labels[1]->grab().toImage(), labels[0]->grab().toImage());
        labels[1]->setText(QStringLiteral("&R&&D"));  // R underlined
        // The letters are the same again, so the difference left is the line under the R.
        QVERIFY(labels[1]->grab().toImage() != labels[0]->grab().toImage());
    });
}

void DialogTest::tabOrderIsTemplateOrder()
{
    // The expected order is written out here and not taken from the template. It also serves as
    // the candidates for TabCycle, which begins at IDOK because that has the focus when the window
    // opens.
    QList<int> gameTabStops = {IDOK, IDC_TRY, IDC_HISTORY};
    // 0 comes after 9 in this order, although its key stands above the keypad's first column.
    for (int digit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        gameTabStops << DigitKeyId(digit);
    gameTabStops << IDC_PLUS_ONE << IDC_MINUS_ONE << IDC_SWAP << ID_HELP << IDC_SCORE << IDC_NEXT_GAME;
    TestDlg game;
    RunModal(game, [&] {
        QCOMPARE(game.window()->focusWidget(), game.GetDlgItem(IDOK));
        QCOMPARE(TabCycle(game, gameTabStops), gameTabStops);
        // TabCycle passes over controls it was not given, so the controls that must refuse the
        // focus are checked by themselves.
        QCOMPARE(game.GetDlgItem(IDC_RESULT)->focusPolicy(), Qt::NoFocus);
        QCOMPARE(game.GetDlgItem(IDC_HISTORY_FRAME)->focusPolicy(), Qt::NoFocus);
    });
    TestDlg manual(IDD_MANUAL);
    RunModal(manual, [&] { QCOMPARE(manual.window()->focusWidget(), manual.GetDlgItem(IDOK)); });
}

void DialogTest::clickReachesHandlerById_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<int>("result");  // how the window ended

    QTest::newRow("try, by its own entry") << IDC_TRY << QList<int>{IDC_TRY} << kLeftOpen;
    QTest::newRow("first key of the range") << IDC_KEY1 << QList<int>{IDC_KEY1} << kLeftOpen;
    QTest::newRow("middle of the range") << IDC_KEY0 << QList<int>{IDC_KEY0} << kLeftOpen;
    QTest::newRow("last of the range") << IDC_SWAP << QList<int>{IDC_SWAP} << kLeftOpen;
    QTest::newRow("help") << ID_HELP << QList<int>{ID_HELP} << kLeftOpen;
    // The button exists and takes the click, but no entry of the command table has its id: nothing
    // is recorded and the window stays open.
    QTest::newRow("unbound") << IDC_SCORE << QList<int>{} << kLeftOpen;
    QTest::newRow("exit ends as OK") << IDOK << QList<int>{} << IDOK;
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
    // The widgets last as long as the modal run. Afterwards window() is null, and what a test
    // still wants to know must come from the recorders or the result.
    QVERIFY(!dialog.window());
}

void DialogTest::keysGiveTheirCommands_data()
{
    QTest::addColumn<int>("focusId");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<int>("result");

    QTest::newRow("enter on a key button presses it")
        << IDC_KEY1 << int(Qt::Key_Return) << QList<int>{IDC_KEY1} << kLeftOpen;
    QTest::newRow("keypad enter on try") << IDC_TRY << int(Qt::Key_Enter) << QList<int>{IDC_TRY} << kLeftOpen;
    QTest::newRow("enter on exit") << IDOK << int(Qt::Key_Return) << QList<int>{} << IDOK;
    // A list box has no use for Enter, so the window takes it as OK. On a button, Enter presses
    // that button instead, as the first row shows.
    QTest::newRow("enter on the list sends OK") << IDC_HISTORY << int(Qt::Key_Return) << QList<int>{} << IDOK;
    QTest::newRow("escape on a button cancels") << IDC_KEY1 << int(Qt::Key_Escape) << QList<int>{} << IDCANCEL;
    QTest::newRow("escape on the list cancels") << IDC_HISTORY << int(Qt::Key_Escape) << QList<int>{} << IDCANCEL;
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
        // Makes sure the focus has really moved. Otherwise the key could go to a button other than
        // the one the row means.
        QCOMPARE(dialog.window()->focusWidget(), focus);
        // Enter on the numeric keypad comes from Qt with this modifier set, so the test sends it
        // in the same way.
        QTest::keyClick(focus, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    });
    QCOMPARE(dialog.commands, commands);
    QCOMPARE(ended, result);
    // Escape must go through OnCancel exactly once, and a window ended by OK must not touch it.
    QCOMPARE(dialog.cancels, result == IDCANCEL ? 1 : 0);
}

void DialogTest::keyReachesTheWindowOnce_data()
{
    QTest::addColumn<int>("focusId");  // 0: the window itself has the focus

    QTest::newRow("a button focused") << IDC_KEY1;
    QTest::newRow("the list focused") << IDC_HISTORY;
    QTest::newRow("no control focused") << 0;
}

// A key the window does not use goes on to the focused control and from
// there, unused again, back to the window; the window is asked once all the
// same. Up still moves the focus, as the dialog's default for arrows does.
void DialogTest::keyReachesTheWindowOnce()
{
    QFETCH(int, focusId);

    TestDlg dialog;
    RunModal(dialog, [&] {
        QWidget* focus = focusId ? dialog.GetDlgItem(focusId) : dialog.window();
        focus->setFocus();
        QCOMPARE(dialog.window()->focusWidget(), focus);
        PressKey(dialog, Qt::Key_X);
        // The whole list is compared, so a key offered a second time on its way back would show as
        // X, X.
        QCOMPARE(dialog.keysDown, QList<int>{Qt::Key_X});
        PressKey(dialog, Qt::Key_F5);
        QCOMPARE(dialog.keysDown, (QList<int>{Qt::Key_X, Qt::Key_F5}));
        // Up is tried with a button focused: a list box uses the arrows to move within its own
        // lines.
        if (focusId == IDC_KEY1) {
            PressKey(dialog, Qt::Key_Up);
            QCOMPARE(dialog.keysDown.size(), 3);
            QVERIFY(dialog.window()->focusWidget() != focus);
        }
    });
    QVERIFY(dialog.commands.empty());
}

void DialogTest::closeBoxAsksTheWindow()
{
    TestDlg plain;
    // close() returns false because the widget does not close itself. The request goes to
    // OnCancel, which ends the run with IDCANCEL.
    QCOMPARE(RunModal(plain, [&] { QVERIFY(!plain.window()->close()); }), IDCANCEL);
    QCOMPARE(plain.cancels, 1);

    TestDlg stubborn;
    stubborn.refuseCancel = true;
    const int ended = RunModal(stubborn, [&] {
        // One request comes from the close box and the next from Escape. Both are counted, and
        // neither ends the window.
        stubborn.window()->close();
        QTest::keyClick(stubborn.GetDlgItem(IDC_KEY1), Qt::Key_Escape);
        QCOMPARE(stubborn.cancels, 2);
        QVERIFY(stubborn.IsOpen());
        QVERIFY(stubborn.window()->isVisible());
        // OnCancel refuses here, so OK is used to end the run.
        stubborn.SendCommand(IDOK);
    });
    QCOMPARE(ended, IDOK);
}

void DialogTest::endingDuringInitSkipsTheLoop()
{
    TestDlg dialog;
    dialog.endDuringInit = true;
    bool loopRan = false;
    // A timer of zero fires as soon as an event loop runs, so the flag tells whether DoModal
    // entered one.
    QTimer::singleShot(0, [&] { loopRan = true; });
    QCOMPARE(dialog.DoModal(), IDCANCEL);
    QVERIFY(!loopRan);
    // Lets the timer fire now. That shows it was waiting all along, and it must happen before
    // loopRan, which the lambda holds by reference, goes out of scope.
    QTest::qWait(0);
    QVERIFY(loopRan);

    // A window that is open already is not opened a second time on top of itself.
    TestDlg open;
    // Starts at 0, so the -1 checked below must have come from the second DoModal.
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
    // Red text, the transparent flag and a green background: three colours easy to tell apart from
    // each other and from the window's face.
    dialog.resultBoxColour = CtlColor{QColor(255, 0, 0), transparent, QBrush(green)};
    RunModal(dialog, [&] {
        CFont heavy;
        // Large, heavy strokes leave many pixels of full red, not just blended edges.
        heavy.CreateFont(50, 20, 900, QStringLiteral("ＭＳ　ゴシック"));
        dialog.SetItemFont(IDC_RESULT, heavy);
        dialog.SetDlgItemText(IDC_RESULT, QStringLiteral("? ? ? ?"));

        const QImage result = dialog.GetDlgItem(IDC_RESULT)->grab().toImage();
        const QColor face = dialog.GetDlgItem(IDC_RESULT)->palette().color(QPalette::Window);
        // Near the bottom left corner, inside the frame and clear of the centred text, the brush
        // alone is seen.
        QCOMPARE(result.pixelColor(4, result.height() - 4), green);
        QVERIFY(CountPixels(result, IsPureRed) > 50);
        // Two pixels are cut off on each side, so a 100x50 picture leaves 96x46. The frame's edges
        // could otherwise be counted as face colour.
        const int faceInside = CountPixels(result.copy(2, 2, result.width() - 4, result.height() - 4),
                                           [&](QColor c) { return c == face; });
        // Opaque text brings a background of its own in the face colour, and transparent text lets
        // the green through. Face colour inside the box must appear in the first case and be
        // absent in the second.
        QCOMPARE(faceInside > 0, !transparent);

        // A box the window leaves alone keeps the default look.
        const QImage digit = dialog.GetDlgItem(IDC_DIGIT1)->grab().toImage();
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

    QTest::newRow("left on a digit box") << DigitBoxId(2) << QPoint(5, 7) << int(Qt::LeftButton) << true;
    QTest::newRow("right on the result box") << IDC_RESULT << QPoint(30, 20) << int(Qt::RightButton) << true;
    QTest::newRow("left on the history frame's title") << IDC_HISTORY_FRAME << QPoint(20, 3) << int(Qt::LeftButton) << true;
    QTest::newRow("right on the surface") << 0 << QPoint(3, 300) << int(Qt::RightButton) << true;
    QTest::newRow("a button takes its own press") << IDC_KEY1 << QPoint(5, 5) << int(Qt::LeftButton) << false;
    QTest::newRow("the list takes its own press") << IDC_HISTORY << QPoint(10, 10) << int(Qt::RightButton) << false;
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
        // The same point in window coordinates: 5,7 in a box that stands at 100,80 is 105,87. It
        // is both where the click goes and what the handler must report.
        const QPoint client = target->mapTo(dialog.window(), local);
        // Through the window system, so the press finds its widget as a real one would.
        QWindow* handle = dialog.window()->windowHandle();
        QVERIFY(handle);
        QTest::mouseClick(handle, Qt::MouseButton(button), {}, client);
        // Exactly one press, so a control that passes it on must not make the window see it twice.
        // Buttons and the list keep theirs.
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
        dialog.SetDlgItemText(IDC_RESULT, QStringLiteral("1B 2H"));
        QCOMPARE(ItemText(dialog, IDC_RESULT), QStringLiteral("1B 2H"));

        QWidget* tryButton = dialog.GetDlgItem(IDC_TRY);
        dialog.EnableItem(IDC_TRY, false);
        QVERIFY(!tryButton->isEnabled());
        // A click on a disabled button must give no command, although IDC_TRY has an entry in the
        // table.
        QTest::mouseClick(tryButton, Qt::LeftButton);
        QVERIFY(dialog.commands.empty());
        dialog.EnableItem(IDC_TRY, true);
        QVERIFY(tryButton->isEnabled());

        dialog.ShowItem(IDC_DIGIT1, false);
        QVERIFY(!dialog.GetDlgItem(IDC_DIGIT1)->isVisible());
        dialog.ShowItem(IDC_DIGIT1, true);
        QVERIFY(dialog.GetDlgItem(IDC_DIGIT1)->isVisible());

        const QRect place(10, 20, 390, 250);
        // MoveItem takes pixels, not dialog units, so ItemRect gives back the same numbers.
        dialog.MoveItem(DigitBoxId(4), place);
        QCOMPARE(dialog.ItemRect(DigitBoxId(4)), place);

        CFont font;
        font.CreateFont(18, 8, 700, QStringLiteral("ＭＳ　ゴシック"));
        dialog.SetItemFont(IDC_HISTORY, font);
        QCOMPARE(dialog.GetDlgItem(IDC_HISTORY)->font().pixelSize(), 18);

        // Unknown ids and the ids of unnamed labels address nothing.
        QVERIFY(!dialog.GetDlgItem(IDC_STATIC));
        QVERIFY(!dialog.GetDlgItem(4242));
        // These two calls must simply have no effect for an id the window does not have.
        dialog.SetDlgItemText(4242, QStringLiteral("x"));
        dialog.EnableItem(4242, false);
        QVERIFY(dialog.ItemRect(4242).isNull());
    });
    // Once the window has ended, a known id finds nothing either.
    QVERIFY(!dialog.GetDlgItem(IDC_RESULT));
}

void DialogTest::listBox()
{
    TestDlg dialog;
    RunModal(dialog, [&] {
        const int id = IDC_HISTORY;
        // Unsorted: each line goes last, whatever its text.
        const QStringList added = {QStringLiteral("【1】9876   1B 2H"), QStringLiteral("【2】0123   0B 0H"),
                                   QStringLiteral("【3】4567   0B 1H")};
        for (const QString& line : added)
            dialog.ListAddString(id, line);
        QCOMPARE(ListLines(dialog, id), added);

        dialog.ListReset(id);
        QVERIFY(ListLines(dialog, id).isEmpty());
        // After a reset the next line is the only one, so nothing of the old content comes back.
        dialog.ListAddString(id, added[1]);
        QCOMPARE(ListLines(dialog, id), QStringList{added[1]});
    });
}

void DialogTest::listBoxShowsItsFocus_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << 0;
    QTest::newRow("one line") << 1;
    QTest::newRow("three lines") << 3;
}

// Reached by Tab, the history list shows the focus with the dotted rectangle
// the buttons have, on its first line, whether it holds lines or not; and
// shows none once the focus leaves.
void DialogTest::listBoxShowsItsFocus()
{
    QFETCH(int, lines);

    TestDlg game;
    RunModal(game, [&] {
        // Qt gives a widget the focus look just in the active window, so the test waits for that
        // before it takes pictures.
        QVERIFY(QTest::qWaitForWindowActive(game.window()));
        for (int line = 0; line < lines; ++line)
            game.ListAddString(IDC_HISTORY, QStringLiteral("【%1】9876   1B 2H").arg(line + 1));
        auto* list = qobject_cast<QAbstractScrollArea*>(game.GetDlgItem(IDC_HISTORY));
        QVERIFY(list);
        // Tab, Tab from the start: Exit, TRY, then the list.
        QTest::keyClick(game.window(), Qt::Key_Tab);
        QTest::keyClick(game.window(), Qt::Key_Tab);
        QCOMPARE(game.window()->focusWidget(), game.GetDlgItem(IDC_HISTORY));
        // The viewport and not the whole list: row 0 is then the top of the first line, without
        // the list's frame.
        const QImage focused = list->viewport()->grab().toImage();
        game.GotoDlgCtrl(IDOK);
        const QImage unfocused = list->viewport()->grab().toImage();

        // The rectangle's top edge: dots, every other pixel along the line,
        // that the list without the focus does not have.
        const QFontMetrics metrics(game.GetDlgItem(IDC_HISTORY)->font());
        int dots = 0;
        int adjacent = 0;
        const int width = focused.width();
        for (int x = 0; x < width; ++x) {
            // A pixel counts as a dot if it differs between the two pictures. Text and background
            // are the same in both and drop out.
            const bool dot = focused.pixel(x, 0) != unfocused.pixel(x, 0);
            dots += dot ? 1 : 0;
            // Counts dots with a dot directly to their left. A solid line would give many of
            // these; a dotted one must give none.
            adjacent += (dot && x > 0 && focused.pixel(x - 1, 0) != unfocused.pixel(x - 1, 0)) ? 1 : 0;
        }
        // Every other pixel makes about half the width. A third is asked for, which allows for
        // pixels lost at the ends: for 180 pixels, about 90 dots against a limit of 60.
        QVERIFY2(dots >= width / 3, qPrintable(QStringLiteral("%1 of %2 pixels dotted").arg(dots).arg(width)));
        QCOMPARE(adjacent, 0);
        // Its left edge runs down the first line.
        int leftDots = 0;
        // Stops two pixels short of the line's height to keep clear of the lower edge. For a
        // height of 12 that is 10 rows, about 5 dots, and 3 are enough.
        for (int y = 0; y < metrics.height() - 2; ++y)
            leftDots += focused.pixel(0, y) != unfocused.pixel(0, y) ? 1 : 0;
        QVERIFY(leftDots >= (metrics.height() - 2) / 3);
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
    // The choice is compared with the entry's whole text, so the tab and the shortcut after it
    // belong to it.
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
        // Must be set up before the key is sent, because the menu runs while that key is being
        // handled and keyClick does not return until it has closed.
        const NextWindow inMenu(
            [&](QWidget& window) {
                auto* menu = qobject_cast<QMenu*>(&window);
                QVERIFY(menu);
                QAction* wanted = nullptr;
                // Runs on after the match, so that the entries hold the full menu for the
                // comparison below.
                for (QAction* action : menu->actions()) {
                    entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
                    if (action->text() == choice)
                        wanted = action;
                }
                if (wanted)
                    menu->setActiveAction(wanted);
                QTest::keyClick(menu, Qt::Key_Return);
            },
            QStringLiteral("the window menu"));
        QTest::keyClick(dialog.GetDlgItem(IDC_KEY1), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!QApplication::activePopupWidget());
    });
    QCOMPARE(entries, QStringList({"移動(&M)", "閉じる(&C)\tAlt+F4", "-", "版(&A)..."}));
    // Closing arrives as a system command too. It is recorded and then, by way of the base class,
    // ends the window with IDCANCEL.
    QCOMPARE(dialog.sysCommands, QList<int>{choice.startsWith("版") ? IDM_ABOUTBOX : SC_CLOSE});
    QVERIFY(dialog.commands.empty());  // the focused button was not pressed
    QCOMPARE(ended, result);
}

void DialogTest::nestedWindowStacksOnItsOwner()
{
    TestDlg main;
    // Names the outermost window to the application, as the program's main window is.
    AfxGetApp()->SetMainWindow(&main);
    RunModal(main, [&] {
        TestDlg score(IDD_SCORE);
        const int ended = RunModal(score, [&] {
            QCOMPARE(score.window()->parentWidget(), main.window());
            TestDlg about(IDD_ABOUTBOX);
            RunModal(about, [&] { QCOMPARE(about.window()->parentWidget(), score.window()); });
            // A template with a taskbar button of its own stacks on nothing.
            TestDlg another(IDD_GAME);
            RunModal(another, [&] { QCOMPARE(another.window()->parentWidget(), nullptr); });
            // Escape ends the score window alone. The main window beneath must still be open
            // afterwards.
            QTest::keyClick(score.GetDlgItem(IDC_CLEAR), Qt::Key_Escape);
        });
        QCOMPARE(ended, IDCANCEL);
        QVERIFY(main.IsOpen());
    });
    // The application object outlives this test's window, so the pointer is taken back before main
    // is destroyed.
    AfxGetApp()->SetMainWindow(nullptr);
}

void DialogTest::helpKeyFromNestedWindowReachesMainWindow_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("reaches");

    QTest::newRow("plain") << int(Qt::NoModifier) << true;
    // This modifier tells where a key sits and not that another key is held, so F1 with it still
    // counts as plain.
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
            // Pressed once here in the nested window and once below in the main one, which is why
            // two ID_HELP commands are expected.
            QTest::keyClick(nested.GetDlgItem(IDC_FORWARD), Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
        });
        QTest::keyClick(main.GetDlgItem(IDC_KEY1), Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
    });
    AfxGetApp()->SetMainWindow(nullptr);
    QCOMPARE(main.commands, reaches ? QList<int>({ID_HELP, ID_HELP}) : QList<int>());
    // The nested window has the same command table with its own ID_HELP entry, and still the
    // command must go to the main window alone.
    QVERIFY(nested.commands.empty());
}

// The stock application class is enough here, as these tests open their windows themselves.
NUMAPP_TEST_MAIN(CWinApp, DialogTest)
#include "dialog_test.moc"
