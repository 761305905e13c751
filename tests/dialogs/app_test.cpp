// The application object: start-up, message boxes, resources, fonts, style.
#include "dialogs/dialog.h"
#include "dialogs/dialog_units.h"
#include "dialogs/face_tables.h"
#include "dialogs/gdi.h"
#include "tests/support/face_files.h"
#include "tests/support/modal_steps.h"
#include "resources/resources.h"
#include "tests/support/test_main.h"
#include "dialogs/win_app.h"
#include "tests/support/window_test.h"

#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRawFont>
#include <QSet>
#include <QStyle>

#include <QtEndian>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// InitInstance reports that it ran.
class TestApp : public CWinApp {
public:
    using CWinApp::CWinApp;
    int initCalls = 0;
    void InitInstance() override { ++initCalls; }
};

// The cast is unchecked: it holds only while the application object is a TestApp, the class named
// to NUMAPP_TEST_MAIN at the end.
TestApp& App()
{
    return static_cast<TestApp&>(*AfxGetApp());
}

// How many pixels a glyph darkens on white.
int InkOf(const QFont& font, const QString& glyph)
{
    // RGB32 has no transparency, so after the white fill a pixel is dark only where the glyph was
    // drawn.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read; an image should not be read
        // while a painter is still active on it.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, glyph);
    }
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Smoothed glyph edges are grey, and only pixels darker than the middle grey count: black
        // (0) adds one, a pale edge of 200 adds nothing.
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return ink;
}

// What a real message box showed.
struct BoxSeen {
    QString title;
    QString text;
    // Starts as a value that realMessageBox never expects, so a box that was not read fails the
    // icon check instead of passing by luck.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Captions in the order the box lists its buttons, with their '&' marks kept.
    QStringList buttons;
};

// Reads the box and answers it: a click on the button of that text, or
// else the key.
void AnswerBox(QWidget& window, BoxSeen& seen, int key, const QString& clickText)
{
    // A window of another kind gives null here, and the check then leaves this helper alone, with
    // `seen` as it was; the caller finds out by its own comparisons.
    auto* box = qobject_cast<QMessageBox*>(&window);
    QVERIFY(box);
    // Read before the answer is given, because the click or key closes the box. The button list
    // starts empty and is filled by the loop below.
    seen = {box->windowTitle(), box->text(), box->icon(), {}};
    QPushButton* toClick = nullptr;
    for (QAbstractButton* button : box->buttons()) {
        seen.buttons << button->text();
        if (button->text() == clickText)
            toClick = qobject_cast<QPushButton*>(button);
    }
    // A text that no button bears leaves toClick null, and the key then goes to the box itself,
    // which shows what the box does with Enter and Escape.
    if (toClick)
        QTest::mouseClick(toClick, Qt::LeftButton);
    else
        QTest::keyClick(box, Qt::Key(key));
}

// Where a blown-up icon is not its design with each pixel repeated as a
// square block; empty when it is exactly that.
QString FirstPixelNotRepeated(const QImage& icon, const QImage& design)
{
    // Whole division: 48 over 16 gives blocks of 3, 64 over 32 blocks of 2. The icon must be a
    // whole multiple of the design and no smaller, since a factor of 0 would divide by zero below;
    // callers check the icon's size first.
    const int factor = icon.width() / design.width();
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            // Each block of factor by factor pixels maps to one design pixel: with factor 3,
            // columns 0 to 2 read design column 0 and column 47 reads column 15.
            const QRgb want = design.pixel(x / factor, y / factor);
            if (icon.pixel(x, y) != want)
                return QStringLiteral("pixel %1,%2 is %3, not %4")
                    .arg(x).arg(y).arg(icon.pixel(x, y), 8, 16).arg(want, 8, 16);
        }
    }
    // The empty text means a full match, so callers can use the result both as the check and as
    // the failure message.
    return {};
}

// A font file of one face holding just the given tables, as `version`
// ("\0\1\0\0", "OTTO", "ttcf" ...) introduces it.
QByteArray FontFile(const QByteArray& version, const std::vector<std::pair<QByteArray, QByteArray>>& tables)
{
    // Numbers in a font file are stored with the high byte first; the conversion writes them so on
    // a machine of either byte order. The value 258 becomes the bytes 1 and 2.
    auto big16 = [](int value) {
        QByteArray bytes(2, 0);
        qToBigEndian<quint16>(quint16(value), bytes.data());
        return bytes;
    };
    auto big32 = [](qsizetype value) {
        QByteArray bytes(4, 0);
        qToBigEndian<quint32>(quint32(value), bytes.data());
        return bytes;
    };
    // The header is 4 bytes of version, 2 of table count and 6 left at zero, which makes the 12
    // used in the next step. A version of another length would shift all offsets.
    QByteArray file = version + big16(int(tables.size())) + QByteArray(6, 0);
    // Table data begins after the header and one 16-byte directory entry per table: with two
    // tables at 12 + 32 = 44.
    qsizetype offset = 12 + qsizetype(tables.size()) * 16;
    QByteArray data;
    for (const auto& [tag, table] : tables) {
        // One directory entry: a tag of four characters, a checksum left at zero, the offset from
        // the start of the file, and the length. The offset is taken before the table is appended,
        // so with a 96-byte table first the entries say 44 and 140.
        file += tag + big32(0) + big32(offset + data.size()) + big32(table.size());
        data += table;
    }
    // Tables follow one another without padding, so the offsets above are exact even for a table
    // of odd length: after a 3-byte table the next starts at 47.
    return file + data;
}

// An OS/2 table with the average width, a head table with the em square.
QByteArray Os2(int average)
{
    QByteArray table(96, 0);
    // The average width is a signed 16-bit number at byte 2 of the table, so a table must hold at
    // least 4 bytes to give it.
    qToBigEndian<qint16>(qint16(average), table.data() + 2);
    return table;
}

QByteArray Head(int unitsPerEm)
{
    QByteArray table(54, 0);
    // The em square is an unsigned 16-bit number at byte 18; the other bytes stay zero.
    qToBigEndian<quint16>(quint16(unitsPerEm), table.data() + 18);
    return table;
}

}  // namespace

class AppTest : public WindowTest {
    Q_OBJECT

private slots:
    void runEndsOnceInitialisationReturns();
    void titleIsTheExecutableName();
    void messageBoxSeamSeesTheRequest_data();
    void messageBoxSeamSeesTheRequest();
    void realMessageBox_data();
    void realMessageBox();
    void messageBoxIsTheGamesOwn_data();
    void messageBoxIsTheGamesOwn();
    void textAndIconResources();
    void iconImagesAre16ColoursOnLight_data();
    void iconImagesAre16ColoursOnLight();
    void largerIconsRepeatTheDesignPixels_data();
    void largerIconsRepeatTheDesignPixels();
    void denseScreenGetsTheSharpIcon();
    void japaneseFacesResolveToIpaFonts_data();
    void japaneseFacesResolveToIpaFonts();
    void fontHonoursHeightWidthAndWeight_data();
    void fontHonoursHeightWidthAndWeight();
    void faceWidthFromFontFile_data();
    void faceWidthFromFontFile();
    void faceWidthOfAnInstalledFace();
    void threeDimensionalLook();
};

// The main window runs modally inside InitInstance; no event loop follows.
void AppTest::runEndsOnceInitialisationReturns()
{
    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });
    App().initCalls = 0;
    QCOMPARE(App().Run(), 0);
    QCOMPARE(App().initCalls, 1);
    QVERIFY(!loopRan);
    QTest::qWait(0);  // let the timer go before the next test
}

void AppTest::titleIsTheExecutableName()
{
    // The expected text is the name of this test's executable; the title checks of both message
    // box tests below depend on the same name.
    QCOMPARE(App().Title(), QStringLiteral("app_test"));
}

void AppTest::messageBoxSeamSeesTheRequest_data()
{
    // The enums travel as int, which QTest can store and print as it is, and are cast back where
    // the test uses them.
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");

    // The same request with two different answers shows that the caller gets the seam's answer and
    // not a fixed one.
    QTest::newRow("question, yes") << int(MessageIcon::Question) << int(MessageButtons::YesNo) << IDYES;
    QTest::newRow("question, no") << int(MessageIcon::Question) << int(MessageButtons::YesNo) << IDNO;
    QTest::newRow("warning, ok") << int(MessageIcon::Exclamation) << int(MessageButtons::Ok) << IDOK;
}

void AppTest::messageBoxSeamSeesTheRequest()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, answer);

    // A list rather than a single request, so that a seam called twice or not at all is noticed
    // too.
    std::vector<MessageBoxRequest> seen;
    // While a seam is set it stands in for the real box, so the call below returns at once with
    // nobody there to answer.
    App().SetMessageBoxSeam([&](const MessageBoxRequest& request) {
        seen.push_back(request);
        return answer;
    });
    const QString text = QStringLiteral("このゲームは負けになりますよ？");
    const int got = AfxMessageBox(text, MessageIcon(icon), MessageButtons(buttons));
    // Taken out before the first check: a failing QCOMPARE leaves the function at once, and the
    // application would keep a lambda that refers to dead locals.
    App().SetMessageBoxSeam(nullptr);

    QCOMPARE(got, answer);
    QCOMPARE(seen.size(), 1u);
    QCOMPARE(seen[0].text, text);
    QCOMPARE(seen[0].title, QStringLiteral("app_test"));
    QCOMPARE(int(seen[0].icon), icon);
    QCOMPARE(int(seen[0].buttons), buttons);
}

void AppTest::realMessageBox_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("buttonTexts");

    // The '&' marks belong to the captions, as the button texts are compared unstripped; the order
    // counts as well.
    const QStringList yesNo = {"はい(&Y)", "いいえ(&N)"};
    // The key is 0 in the rows that click, since it is not used once a button bears the text.
    QTest::newRow("yes clicked") << int(MessageIcon::Question) << int(MessageButtons::YesNo) << 0
                                 << "はい(&Y)" << IDYES << yesNo;
    QTest::newRow("no clicked") << int(MessageIcon::Question) << int(MessageButtons::YesNo) << 0
                                << "いいえ(&N)" << IDNO << yesNo;
    // The box has no cancel button, yet Escape has to come back as no. Return has to come back as
    // yes.
    QTest::newRow("escape is no") << int(MessageIcon::Question) << int(MessageButtons::YesNo)
                                  << int(Qt::Key_Escape) << "" << IDNO << yesNo;
    QTest::newRow("enter is yes") << int(MessageIcon::Question) << int(MessageButtons::YesNo)
                                  << int(Qt::Key_Return) << "" << IDYES << yesNo;
    QTest::newRow("ok") << int(MessageIcon::Exclamation) << int(MessageButtons::Ok) << int(Qt::Key_Return) << ""
                        << IDOK << QStringList{"OK"};
}

void AppTest::realMessageBox()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(QString, click);
    QFETCH(int, answer);
    QFETCH(QStringList, buttonTexts);

    BoxSeen seen;
    // Has to be in place before the message box opens, because AfxMessageBox does not return until
    // the box is answered; the handler fills `seen` during that call.
    const NextWindow inBox([&](QWidget& box) { AnswerBox(box, seen, key, click); },
                           QStringLiteral("the message box"));
    const QString text = QStringLiteral("本当に成績をクリアしていいですか？");
    QCOMPARE(AfxMessageBox(text, MessageIcon(icon), MessageButtons(buttons)), answer);
    QCOMPARE(seen.title, QStringLiteral("app_test"));
    QCOMPARE(seen.text, text);
    // The rows use two icons only, so any request other than Question is expected as Warning.
    QCOMPARE(seen.icon, icon == int(MessageIcon::Question) ? QMessageBox::Question : QMessageBox::Warning);
    QCOMPARE(seen.buttons, buttonTexts);
}

void AppTest::messageBoxIsTheGamesOwn_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("iconId");
    QTest::addColumn<QStringList>("buttonTexts");

    QTest::newRow("question") << int(MessageIcon::Question) << int(MessageButtons::YesNo) << IDI_QUESTION
                              << QStringList{"はい(&Y)", "いいえ(&N)"};
    QTest::newRow("warning") << int(MessageIcon::Exclamation) << int(MessageButtons::Ok) << IDI_EXCLAMATION
                             << QStringList{"OK"};
}

// The game's own box whatever platform theme Qt loaded: run once offscreen
// and once on X with GTK's theme (themed_box_test.sh), which otherwise puts
// いいえ first and gives the box the desktop's icons and font.
void AppTest::messageBoxIsTheGamesOwn()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, iconId);
    QFETCH(QStringList, buttonTexts);

    // The wrapper names the icon theme its platform theme brings, so a theme
    // that failed to load cannot pass for one that was defeated.
    const QString iconTheme = qEnvironmentVariable("NUMAPP_EXPECTED_ICON_THEME");
    if (!iconTheme.isEmpty())
        QCOMPARE(QIcon::themeName(), iconTheme);
    App().Enable3dControlsStatic();

    QStringList shownButtons;
    bool defaultIsFirst = false;
    bool focusOnFirst = false;
    QImage shownIcon;
    QString family;
    int pixelSize = 0;
    const NextWindow inBox(
        [&](QWidget& box) {
            QList<QPushButton*> visible;
            for (QPushButton* button : box.findChildren<QPushButton*>()) {
                if (button->isVisible())
                    visible << button;
            }
            std::sort(visible.begin(), visible.end(), [&box](QPushButton* a, QPushButton* b) {
                return a->mapTo(&box, QPoint()).x() < b->mapTo(&box, QPoint()).x();
            });
            for (QPushButton* button : visible)
                shownButtons << button->text();
            defaultIsFirst = !visible.isEmpty() && visible.front()->isDefault();
            focusOnFirst = !visible.isEmpty() && box.focusWidget() == visible.front();
            if (auto* iconLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
                shownIcon = iconLabel->grab().toImage();
            if (auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                family = QFontInfo(text->font()).family();
                pixelSize = QFontInfo(text->font()).pixelSize();
            }
            QTest::keyClick(&box, Qt::Key_Escape);
        },
        QStringLiteral("the message box"));
    AfxMessageBox(QStringLiteral("このゲームは負けになりますよ？"), MessageIcon(icon), MessageButtons(buttons));

    QCOMPARE(shownButtons, buttonTexts);
    QVERIFY(defaultIsFirst);
    QVERIFY(focusOnFirst);
    // The game's dialog font (9-point ＭＳ Ｐゴシック, that is IPA P Gothic at 12
    // pixels), as its family is named in this locale.
    const QFontInfo dialogFont(DialogFont(*FindDialogTemplate(IDD_GAME)));
    QVERIFY(dialogFont.family().startsWith(u"IPA"));
    QCOMPARE(family, dialogFont.family());
    QCOMPARE(pixelSize, 12);
    // The icon drawn is the game's design, pixel for pixel, on the box's face.
    QImage design(QPixmap(FindIconXpm(iconId, 32)).toImage().convertToFormat(QImage::Format_ARGB32));
    QVERIFY(shownIcon.width() >= 32 && shownIcon.height() >= 32);
    const QRgb face = shownIcon.pixel(0, 0);
    QImage expected(32, 32, QImage::Format_ARGB32);
    expected.fill(face);
    QPainter(&expected).drawImage(0, 0, design);
    const QImage drawn = shownIcon.copy(0, 0, 32, 32).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn, expected);
}

void AppTest::textAndIconResources()
{
    QCOMPARE(App().LoadString(IDS_ABOUTBOX), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(数当てゲーム) (&A)..."));
    // An id without a string gives an empty text, not an error; the icon lookup below treats an
    // unknown id alike with a null icon.
    QVERIFY(App().LoadString(4711).isEmpty());

    const QIcon icon = App().LoadIcon(IDR_MAINFRAME);
    QList<QSize> sizes = icon.availableSizes();
    // Sorted here so that the comparison does not depend on the order in which the icon lists its
    // sizes.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, QList<QSize>({QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64)}));
    QVERIFY(App().LoadIcon(4711).isNull());
    // No 48 pixel design exists, so the 48 in the list above has to be built from a smaller one.
    QVERIFY(!FindIconXpm(IDR_MAINFRAME, 48));
}

void AppTest::iconImagesAre16ColoursOnLight_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("large") << 32;
    QTest::newRow("small") << 16;
}

void AppTest::iconImagesAre16ColoursOnLight()
{
    QFETCH(int, size);

    // Colours are written as 0xRRGGBB without alpha, the form the masked pixels below have.
    const QSet<QRgb> classic = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const QImage image(FindIconXpm(IDR_MAINFRAME, size));
    QCOMPARE(image.size(), QSize(size, size));
    QMap<QRgb, int> counts;
    for (int y = 0; y < size; ++y) {
        // The mask drops the alpha byte, which is 0xFF for an opaque pixel: 0xFFC0C0C0 becomes
        // 0xC0C0C0 and is found in the set.
        for (int x = 0; x < size; ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        QVERIFY2(classic.contains(it.key()), qPrintable(QString::number(it.key(), 16)));
    // Mostly a light background, with several colours of digits on it.
    const int light = counts.value(0xFFFFFF) + counts.value(0xC0C0C0);
    // White and light grey together need more than half the area: over 512 of 1024 pixels at size
    // 32, over 128 of 256 at size 16.
    QVERIFY(light > size * size / 2);
    QVERIFY(counts.size() >= 5);
}

void AppTest::largerIconsRepeatTheDesignPixels_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("design");

    QTest::newRow("16 as it is") << 16 << 16;
    QTest::newRow("32 as it is") << 32 << 32;
    QTest::newRow("48 from 16") << 48 << 16;
    QTest::newRow("64 from 32") << 64 << 32;
}

// Every pixel of a larger icon is the design pixel it covers, exactly: no
// blending, no shift by a pixel at the edges.
void AppTest::largerIconsRepeatTheDesignPixels()
{
    QFETCH(int, size);
    QFETCH(int, design);

    // The ratio 1.0 is given explicitly, so the result does not vary with the screen the test runs
    // on.
    const QImage icon = App().LoadIcon(IDR_MAINFRAME).pixmap(QSize(size, size), 1.0).toImage();
    // Checked first, because FirstPixelNotRepeated derives its block size from the widths: 48 over
    // 16 is 3.
    QCOMPARE(icon.size(), QSize(size, size));
    const QString wrong = FirstPixelNotRepeated(icon, QImage(FindIconXpm(IDR_MAINFRAME, design)));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// A window icon shown at 32 logical pixels on a 2x screen takes the 64
// pixel blow-up of the 32 design rather than a blurred scaling.
void AppTest::denseScreenGetsTheSharpIcon()
{
    const QPixmap shown = App().LoadIcon(IDR_MAINFRAME).pixmap(QSize(32, 32), 2.0);
    // The logical size is the pixel size divided by the ratio, 64 / 2 = 32; the two checks
    // together show that real pixels were added.
    QCOMPARE(shown.deviceIndependentSize(), QSizeF(32, 32));
    QCOMPARE(shown.size(), QSize(64, 64));
    const QString wrong = FirstPixelNotRepeated(shown.toImage(), QImage(FindIconXpm(IDR_MAINFRAME, 32)));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void AppTest::japaneseFacesResolveToIpaFonts_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("family");

    // The first two rows differ only in the space between the words, full-width in one and ASCII
    // in the other; both spellings need a substitute of their own.
    QTest::newRow("gothic, ideographic space") << QStringLiteral("ＭＳ　ゴシック") << "IPAGothic";
    QTest::newRow("gothic, ascii space") << QStringLiteral("ＭＳ ゴシック") << "IPAGothic";
    QTest::newRow("proportional gothic") << QStringLiteral("ＭＳ Ｐゴシック") << "IPAPGothic";
}

void AppTest::japaneseFacesResolveToIpaFonts()
{
    QFETCH(QString, face);
    QFETCH(QString, family);

    QVERIFY(DrawnFromFamily(QFont(face), family));
    CFont font;
    font.CreateFont(45, 20, 900, face);
    QVERIFY(DrawnFromFamily(font.font(), family));
    const QString otherFace = family == "IPAGothic" ? "IPAPGothic" : "IPAGothic";
    QVERIFY(!DrawnFromFamily(font.font(), otherFace));
    for (const QString& glyph : {QStringLiteral("数"), QStringLiteral("ゲ"), QStringLiteral("０")}) {
        QVERIFY2(QFontMetrics(font.font()).inFont(glyph.at(0)), qPrintable(glyph));
        QVERIFY2(InkOf(font.font(), glyph) > 40, qPrintable(glyph));
    }
}

void AppTest::fontHonoursHeightWidthAndWeight_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("weight");

    const QString gothic = QStringLiteral("ＭＳ　ゴシック");
    QTest::newRow("result font") << gothic << 50 << 20 << 900;
    QTest::newRow("list font") << gothic << 18 << 8 << 700;
    QTest::newRow("digit font") << gothic << 45 << 20 << 900;
    // Width above height asks for stretching far beyond the natural face; the next row asks for
    // the opposite, a very small and narrow one.
    QTest::newRow("wide") << gothic << 20 << 30 << 400;
    QTest::newRow("small, narrow") << gothic << 7 << 2 << 400;
    QTest::newRow("large, odd height") << gothic << 101 << 37 << 700;
    QTest::newRow("proportional") << QStringLiteral("ＭＳ Ｐゴシック") << 12 << 5 << 400;
    // A family with a bold face of its own: each weight has its own width.
    QTest::newRow("bold face") << QStringLiteral("DejaVu Sans") << 18 << 8 << 700;
    QTest::newRow("regular face") << QStringLiteral("DejaVu Sans") << 33 << 15 << 400;
}

// The width is honoured by stretching: the stretch is the asked width over
// the average width of the face at that height and weight, as Qt measures
// it, and so the average of the stretched font is the asked one.
void AppTest::fontHonoursHeightWidthAndWeight()
{
    QFETCH(QString, face);
    QFETCH(int, height);
    QFETCH(int, width);
    QFETCH(int, weight);

    CFont font;
    font.CreateFont(height, width, weight, face);
    QCOMPARE(font.font().pixelSize(), height);
    QCOMPARE(font.font().weight(), QFont::Weight(weight));
    QFont natural(QFont::substitute(face));
    natural.setPixelSize(height);
    natural.setWeight(QFont::Weight(weight));
    QVERIFY(DrawnFromFamily(natural, natural.family()));  // installed, not a stand-in
    QCOMPARE(font.font().stretch(), width * 100 / QFontMetrics(natural).averageCharWidth());
    const int average = QFontMetrics(font.font()).averageCharWidth();
    QVERIFY2(qAbs(average - width) <= 1, qPrintable(QStringLiteral("%1 for %2").arg(average).arg(width)));
}

void AppTest::faceWidthFromFontFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("average");  // 0: no widths
    QTest::addColumn<int>("unitsPerEm");

    // The length is given because the bytes begin with zero; read as a plain C string the version
    // would be empty.
    const QByteArray trueType("\0\1\0\0", 4);
    QTest::newRow("TrueType") << FontFile(trueType, {{"head", Head(2048)}, {"OS/2", Os2(1024)}}) << 1024 << 2048;
    // OS/2 stands second and head third here, so the tables must be found by tag and offset, not
    // by position: OS/2 starts at 12 + 48 + 40 = 100.
    QTest::newRow("OpenType, more tables")
        << FontFile("OTTO", {{"cmap", QByteArray(40, 1)}, {"OS/2", Os2(500)}, {"head", Head(1000)}}) << 500 << 1000;
    QTest::newRow("a collection of faces") << FontFile("ttcf", {{"OS/2", Os2(500)}, {"head", Head(1000)}}) << 0 << 0;
    QTest::newRow("no head table") << FontFile(trueType, {{"OS/2", Os2(500)}}) << 0 << 0;
    // Three bytes cut the average width, which occupies bytes 2 and 3, in half.
    QTest::newRow("OS/2 cut short") << FontFile(trueType, {{"OS/2", QByteArray(3, 1)}, {"head", Head(1000)}}) << 0 << 0;
    QTest::newRow("no average width") << FontFile(trueType, {{"OS/2", Os2(0)}, {"head", Head(1000)}}) << 0 << 0;
    // At 60 bytes the directory, which ends at 44, is whole, but OS/2 would reach to 140 and head
    // lies wholly past the end.
    QTest::newRow("tables past the end") << FontFile(trueType, {{"OS/2", Os2(500)}, {"head", Head(1000)}}).left(60)
                                          << 0 << 0;
    // At 20 bytes the file stops inside the first directory entry, which runs from byte 12 to 28.
    QTest::newRow("directory cut short") << FontFile(trueType, {{"OS/2", Os2(500)}, {"head", Head(1000)}}).left(20)
                                          << 0 << 0;
    QTest::newRow("not a font") << QByteArray("Not a font at all, only some words.") << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0;
}

// The two numbers are read from the file's own tables, and nothing from a
// file that is not one face with both tables whole.
void AppTest::faceWidthFromFontFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, average);
    QFETCH(int, unitsPerEm);

    // A relative name, so the file lands in the current directory; opening it for writing empties
    // it, and each row starts afresh.
    QFile font(QStringLiteral("face.ttf"));
    QVERIFY(font.open(QIODevice::WriteOnly));
    QCOMPARE(font.write(file), file.size());
    // Closing flushes the bytes to disk before the file is opened again by name.
    font.close();
    const std::optional<FaceWidth> width = FaceWidthFromFile(font.fileName());
    // An expected average of 0 stands for no result at all, so a file whose width field is 0 must
    // give nothing rather than a zero width.
    QCOMPARE(width.has_value(), average != 0);
    if (width) {
        QCOMPARE(width->averageCharWidth, average);
        QCOMPARE(width->unitsPerEm, unitsPerEm);
    }
    QVERIFY(!FaceWidthFromFile(QStringLiteral("no-such-face.ttf")));
}

// The IPA families have one face each, read from its file as a font engine
// reads it; a family of several faces is left to the engine.
void AppTest::faceWidthOfAnInstalledFace()
{
    // The second name is in lower case on purpose of the lookup: a family has to be found whatever
    // its case.
    for (const char* family : {"IPAGothic", "ipapgothic"}) {
        const std::optional<FaceWidth> fromFile = SingleFaceWidth(QString::fromLatin1(family));
        QVERIFY2(fromFile, family);
        const QRawFont engine = QRawFont::fromFont(QFont(QString::fromLatin1(family)));
        // The engine's tables go through the same parser, so a difference would lie in how the
        // file was found or its tables cut out.
        const std::optional<FaceWidth> fromEngine =
            FaceWidthFromTables(engine.fontTable("OS/2"), engine.fontTable("head"));
        QVERIFY2(fromEngine, family);
        QCOMPARE(fromFile->averageCharWidth, fromEngine->averageCharWidth);
        QCOMPARE(fromFile->unitsPerEm, fromEngine->unitsPerEm);
    }
    QVERIFY(!SingleFaceWidth(QStringLiteral("DejaVu Sans")));
    QVERIFY(!SingleFaceWidth(QStringLiteral("No Such Family")));
}

void AppTest::threeDimensionalLook()
{
    App().Enable3dControlsStatic();
    // The Windows style, under the game's own message box look.
    const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    QVERIFY(proxy);
    QCOMPARE(proxy->baseStyle()->name(), QStringLiteral("windows"));
    // A bevelled look needs light and dark edges distinct from the face.
    const QPalette palette = QApplication::palette();
    QVERIFY(palette.color(QPalette::Light) != palette.color(QPalette::Button));
    QVERIFY(palette.color(QPalette::Dark) != palette.color(QPalette::Button));
}

NUMAPP_TEST_MAIN(TestApp, AppTest)
#include "app_test.moc"
