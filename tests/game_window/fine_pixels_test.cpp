// The game window's finest pixels, read back at device resolution: its first
// paint, pixel for pixel as the reference images in first_paint/ show it;
// after a lost round, every push button keeps its four frame edges, and
// "ブー！" in the heavy result font keeps the two marks of ブ apart and inside
// the box. Each check runs at the scale factor this process has, and again in
// a child process for each scale factor a desktop commonly uses.
#include "resources/control_ids.h"
#include "dialogs/dialog_controls.h"
#include "tests/support/dialog_items.h"
#include "tests/support/face_files.h"
#include "tests/support/game_session.h"
#include "windows/game_dlg.h"
#include "tests/support/modal_steps.h"
#include "game/round.h"
#include "tests/support/test_main.h"
#include "dialogs/win_app.h"
#include "tests/support/window_test.h"

#include <QBackingStore>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVersionNumber>
#include <QWindow>

#include <cmath>
#include <vector>

namespace {

bool IsDark(QRgb pixel) { return qGray(pixel) < 64; }

// The result box paints red on green: ink is where red outweighs green.
bool IsInk(QRgb pixel) { return qRed(pixel) > qGreen(pixel); }

// Device pixels: the first and last row or column fully inside a logical span.
int FirstInside(int logical, qreal scale) { return int(std::ceil(logical * scale)); }
int LastInside(int logicalEnd, qreal scale) { return int(std::floor(logicalEnd * scale)) - 1; }

// Whether some line of device pixels across `band` (columns for a side edge,
// rows for a top or bottom edge) is dark all along `along`.
bool HasUnbrokenLine(const QImage& image, bool vertical, int bandFirst, int bandLast, int alongFirst,
                     int alongLast)
{
    for (int line = bandFirst; line <= bandLast; ++line) {
        bool unbroken = true;
        for (int at = alongFirst; at <= alongLast && unbroken; ++at)
            unbroken = IsDark(vertical ? image.pixel(line, at) : image.pixel(at, line));
        if (unbroken)
            return true;
    }
    return false;
}

// The missing edges of a button whose logical place in the window is `place`,
// read from the window's image: the first logical pixel of each side must hold
// one unbroken dark line of device pixels between the corners.
QStringList MissingEdges(const QImage& window, const QRect& place, qreal scale)
{
    const int left = FirstInside(place.left(), scale) - 1, right = LastInside(place.right() + 1, scale) + 1;
    const int top = FirstInside(place.top(), scale) - 1, bottom = LastInside(place.bottom() + 1, scale) + 1;
    const int innerLeft = LastInside(place.left() + 1, scale) + 1;
    const int innerRight = FirstInside(place.right(), scale) - 1;
    const int innerTop = LastInside(place.top() + 1, scale) + 1;
    const int innerBottom = FirstInside(place.bottom(), scale) - 1;
    QStringList missing;
    if (!HasUnbrokenLine(window, true, left, innerLeft, innerTop, innerBottom))
        missing << QStringLiteral("left");
    if (!HasUnbrokenLine(window, true, innerRight, right, innerTop, innerBottom))
        missing << QStringLiteral("right");
    if (!HasUnbrokenLine(window, false, top, innerTop, innerLeft, innerRight))
        missing << QStringLiteral("top");
    if (!HasUnbrokenLine(window, false, innerBottom, bottom, innerLeft, innerRight))
        missing << QStringLiteral("bottom");
    return missing;
}

// The components of ink among the columns first..last, pixels joined along
// their sides: two strokes that meet only at a corner of two half-inked
// pixels still read as two.
std::vector<QRect> InkComponents(const QImage& image, int first, int last)
{
    std::vector<QRect> components;
    std::vector<bool> seen(std::size_t(image.width()) * image.height());
    auto index = [&image](int x, int y) { return std::size_t(y) * image.width() + x; };
    for (int y0 = 0; y0 < image.height(); ++y0) {
        for (int x0 = first; x0 <= last; ++x0) {
            if (seen[index(x0, y0)] || !IsInk(image.pixel(x0, y0)))
                continue;
            QRect bounds(x0, y0, 1, 1);
            std::vector<QPoint> todo{{x0, y0}};
            seen[index(x0, y0)] = true;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                bounds |= QRect(p, QSize(1, 1));
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const int x = p.x() + step.x(), y = p.y() + step.y();
                    if (x < first || x > last || y < 0 || y >= image.height() || seen[index(x, y)]
                        || !IsInk(image.pixel(x, y)))
                        continue;
                    seen[index(x, y)] = true;
                    todo.push_back({x, y});
                }
            }
            components.push_back(bounds);
        }
    }
    return components;
}

// The columns of the first glyph: the first run of columns with ink.
std::pair<int, int> FirstGlyphColumns(const QImage& image)
{
    auto inked = [&image](int x) {
        for (int y = 0; y < image.height(); ++y)
            if (IsInk(image.pixel(x, y)))
                return true;
        return false;
    };
    int first = 0;
    while (first < image.width() && !inked(first))
        ++first;
    int last = first;
    while (last + 1 < image.width() && inked(last + 1))
        ++last;
    return {first, last};
}

// The widths of the runs of ink along the middle row of the ink in image.
QList<int> StrokeWidths(const QImage& image, bool (*ink)(QRgb))
{
    auto inkedRow = [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixel(x, y)))
                return true;
        return false;
    };
    int top = 0;
    while (top < image.height() && !inkedRow(top))
        ++top;
    int bottom = image.height() - 1;
    while (bottom > top && !inkedRow(bottom))
        --bottom;
    QList<int> widths;
    const int middle = (top + bottom) / 2;
    for (int x = 0; x < image.width() && top < image.height(); ++x) {
        if (!ink(image.pixel(x, middle)))
            continue;
        int width = 0;
        while (x < image.width() && ink(image.pixel(x, middle))) {
            ++width;
            ++x;
        }
        widths << width;
    }
    return widths;
}

// A digit box paints blue on black, the history black on white.
bool IsBlueInk(QRgb pixel) { return qBlue(pixel) > 125 && qRed(pixel) < 100; }
bool IsBlackInk(QRgb pixel) { return qGray(pixel) < 128; }

// Where a control paints its text: a label inside its edge, the list on its
// first line.
QImage TextArea(QWidget* control)
{
    if (auto* list = qobject_cast<QListWidget*>(control))
        return list->viewport()->grab(list->visualItemRect(list->item(0))).toImage();
    return control->grab(control->contentsRect()).toImage();
}

// What differs between two images of one size: how many pixels, and the
// rectangle round them; empty when they are the same.
QString Difference(const QImage& got, const QImage& want)
{
    if (got.size() != want.size()) {
        return QStringLiteral("%1x%2 pixels, not %3x%4")
            .arg(got.width()).arg(got.height()).arg(want.width()).arg(want.height());
    }
    int count = 0;
    QRect around;
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            if (got.pixel(x, y) != want.pixel(x, y)) {
                ++count;
                around |= QRect(x, y, 1, 1);
            }
        }
    }
    if (count == 0)
        return {};
    return QStringLiteral("%1 pixels differ, within %2,%3 to %4,%5")
        .arg(count).arg(around.left()).arg(around.top()).arg(around.right()).arg(around.bottom());
}

// The reference image of that name for the Qt this test runs on: Qt
// versions round a frame's edges at fractional scale factors differently (6.8
// puts some a device pixel beside where 6.4 does), so a version whose
// painting differs has its own images in first_paint/qt<major>.<minor>/, and
// the others are shared.
QString FirstPaintReference(const QString& name)
{
    const QVersionNumber qt = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    const QDir references(QStringLiteral(NUMAPP_FIRST_PAINT_DIR));
    const QString own = QStringLiteral("qt%1.%2/%3").arg(qt.majorVersion()).arg(qt.minorVersion()).arg(name);
    return references.filePath(references.exists(own) ? own : name);
}

}  // namespace

class FinePixelsTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void heavyWeightsOverstrikeOnlyWithoutAFace_data();
    void heavyWeightsOverstrikeOnlyWithoutAFace();
    void overstrikeWidensEachStroke_data();
    void overstrikeWidensEachStroke();
    void firstPaint();
    void afterALostRound();
    void atEachScaleFactor_data();
    void atEachScaleFactor();

private:
    void LoseARound(CGameDlg& game);
    void CheckButtonFrames(CGameDlg& game);
    void CheckVoicingMarks(CGameDlg& game);
};

void FinePixelsTest::initTestCase()
{
    AfxGetApp()->Enable3dControlsStatic();  // the game's own look
}

void FinePixelsTest::heavyWeightsOverstrikeOnlyWithoutAFace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("overstrike");

    // IPAGothic has a regular face only; DejaVu Sans a bold one too.
    QTest::newRow("heavy, regular face only") << "IPAGothic" << "IPAGothic" << 900 << true;
    QTest::newRow("bold, regular face only") << "IPAGothic" << "IPAGothic" << 700 << true;
    QTest::newRow("regular") << "IPAGothic" << "IPAGothic" << 400 << false;
    QTest::newRow("heavy, bold face") << "DejaVu Sans" << "DejaVu Sans" << 900 << false;
    QTest::newRow("bold, bold face") << "DejaVu Sans" << "DejaVu Sans" << 700 << false;
    // Named as the game's fonts name it, and by a name the font database
    // does not list but resolves.
    QTest::newRow("named in lower case") << "ipagothic" << "IPAGothic" << 900 << true;
    QTest::newRow("substituted name") << "ＭＳ　ゴシック" << "IPAGothic" << 900 << true;
}

void FinePixelsTest::heavyWeightsOverstrikeOnlyWithoutAFace()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(bool, overstrike);

    QFont requested(name);
    QVERIFY(DrawnFromFamily(requested, family));  // installed, not a stand-in
    requested.setPixelSize(50);
    requested.setWeight(QFont::Weight(weight));
    const PaintedFont painted = PaintedFontFor(requested);
    QCOMPARE(painted.overstrike, overstrike);
    if (!overstrike) {
        QCOMPARE(painted.font, requested);
        return;
    }
    // The family's own face, each glyph a pixel wider, at the size asked for.
    QCOMPARE(painted.font.weight(), QFont::Normal);
    QCOMPARE(painted.font.letterSpacingType(), QFont::AbsoluteSpacing);
    QCOMPARE(painted.font.letterSpacing(), 1.0);
    QCOMPARE(painted.font.pixelSize(), 50);
    QFont regular = requested;
    regular.setWeight(QFont::Normal);
    const QString word = QStringLiteral("ブー！");
    QCOMPARE(QFontMetrics(painted.font).horizontalAdvance(word),
             QFontMetrics(regular).horizontalAdvance(word) + 3);
}

void FinePixelsTest::overstrikeWidensEachStroke_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("a digit box, heavy") << DigitBoxId(1);
    QTest::newRow("the history, bold") << IDC_HISTORY;
}

// The heavy and bold fonts of the game have no face of their weight, so each
// stroke is drawn twice, a pixel apart: a pixel wider than the face's own.
void FinePixelsTest::overstrikeWidensEachStroke()
{
    QFETCH(int, id);

    Session session({}, Deal({1, 2, 3, 4}));  // 1234 in every round
    session.Play([&] {
        CGameDlg& game = session.game();
        QWidget* control = game.GetDlgItem(id);
        // Widths in device pixels read as logical ones only at scale 1, the
        // scale this test runs at (its children take the others).
        QCOMPARE(control->devicePixelRatio(), 1.0);
        const bool list = id == IDC_HISTORY;
        if (list)
            game.ListAddString(id, QStringLiteral("1"));
        else
            game.SetDlgItemText(id, QStringLiteral("1"));
        const auto ink = list ? IsBlackInk : IsBlueInk;
        const QList<int> drawn = StrokeWidths(TextArea(control), ink);
        // The face's own strokes, laid out as the overstrike lays them out:
        // the font it paints with, painted once.
        const PaintedFont painted = PaintedFontFor(control->font());
        QVERIFY(painted.overstrike);
        control->setFont(painted.font);
        const QList<int> own = StrokeWidths(TextArea(control), ink);
        QVERIFY(!own.isEmpty());
        QCOMPARE(drawn.size(), own.size());
        for (qsizetype i = 0; i < own.size(); ++i)
            QCOMPARE(drawn[i], own[i] + 1);
    });
}

// Ten tries of 5678 against 1234, all pressed on the window's own controls.
void FinePixelsTest::LoseARound(CGameDlg& game)
{
    for (int position = 1; position <= 4; ++position) {
        PressAt(game, game.ItemRect(DigitBoxId(position)).center(), Qt::LeftButton);
        Click(game, DigitKeyId(4 + position));  // "５"–"８"
    }
    for (int tryNumber = 1; tryNumber <= 10; ++tryNumber)
        Click(game, IDC_TRY);
    QCOMPARE(ItemText(game, IDC_RESULT), QStringLiteral("ブー！"));
    QVERIFY(!game.GetDlgItem(IDC_TRY)->isEnabled());
}

void FinePixelsTest::CheckButtonFrames(CGameDlg& game)
{
    const QImage window = game.window()->grab().toImage();
    const qreal scale = window.devicePixelRatio();
    QCOMPARE(window.width(), qRound(game.window()->width() * scale));
    const QList<QPushButton*> buttons = game.window()->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 18);
    for (QPushButton* button : buttons) {
        const QStringList missing = MissingEdges(window, button->geometry(), scale);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 at scale %2 lacks its %3 edge")
                                                   .arg(button->text())
                                                   .arg(scale)
                                                   .arg(missing.join(QStringLiteral(", ")))));
    }
}

void FinePixelsTest::CheckVoicingMarks(CGameDlg& game)
{
    auto* result = qobject_cast<QLabel*>(game.GetDlgItem(IDC_RESULT));
    const QImage grabbed = result->grab().toImage();
    const qreal scale = grabbed.devicePixelRatio();
    // The device pixels inside the sunken edge, where the text is painted.
    const QRect inside = result->contentsRect();
    const QImage box = grabbed.copy(QRect(
        QPoint(FirstInside(inside.left(), scale), FirstInside(inside.top(), scale)),
        QPoint(LastInside(inside.right() + 1, scale), LastInside(inside.bottom() + 1, scale))));

    const auto [first, last] = FirstGlyphColumns(box);
    QVERIFY2(first < box.width(), "no ink in the result box");
    // ブ: the body of フ and the two marks of the voicing sign, each apart.
    const std::vector<QRect> parts = InkComponents(box, first, last);
    QVERIFY2(parts.size() == 3, qPrintable(QStringLiteral("ブ has %1 separate parts at scale %2")
                                               .arg(parts.size())
                                               .arg(scale)));
    // No ink on the outermost pixels of the box: there it would be cut off.
    QRect ink;
    for (const QRect& part : InkComponents(box, 0, box.width() - 1))
        ink |= part;
    const QRect clear = box.rect().adjusted(1, 1, -1, -1);
    QVERIFY2(clear.contains(ink), qPrintable(QStringLiteral("ink %1,%2 to %3,%4 reaches the edge of a "
                                                            "%5x%6 box at scale %7")
                                                 .arg(ink.left()).arg(ink.top())
                                                 .arg(ink.right()).arg(ink.bottom())
                                                 .arg(box.width()).arg(box.height()).arg(scale)));
}

// What the window painted when it first came on screen, as its backing store
// holds it (not a fresh grab, which would paint again), against
// the reference for this scale factor. The references were made from the
// window as it was painted before its start-up was made cheaper; when the
// window is meant to look different, the test's output names the image to
// take as the new reference, after looking at it.
void FinePixelsTest::firstPaint()
{
    Session session({}, Deal({1, 2, 3, 4}));  // 1234 in every round
    QImage painted;
    session.Play([&] {
        CGameDlg& game = session.game();
        QWindow* window = game.window()->windowHandle();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto* store = dynamic_cast<const QImage*>(game.window()->backingStore()->paintDevice());
        QVERIFY2(store, "the window's backing store is no image");
        painted = store->copy();
    });
    QVERIFY(!painted.isNull());
    const qreal scale = painted.devicePixelRatio();
    const QString name = QStringLiteral("first-paint-%1.png").arg(scale);
    const QImage want(FirstPaintReference(name));
    const QString difference = want.isNull() ? QStringLiteral("there is no reference")
                                             : Difference(painted.convertToFormat(want.format()), want);
    if (!difference.isEmpty()) {
        const QString kept = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        painted.save(kept);
        QFAIL(qPrintable(QStringLiteral("first paint at scale %1: %2; it is in %3")
                             .arg(scale).arg(difference, kept)));
    }
}

void FinePixelsTest::afterALostRound()
{
    Session session({}, Deal({1, 2, 3, 4}));  // 1234 in every round
    session.Play([&] {
        CGameDlg& game = session.game();
        LoseARound(game);
        if (!QTest::currentTestFailed())
            CheckButtonFrames(game);
        if (!QTest::currentTestFailed())
            CheckVoicingMarks(game);
    });
}

void FinePixelsTest::atEachScaleFactor_data()
{
    QTest::addColumn<QString>("factor");
    for (const char* factor : {"1", "1.25", "1.5", "2"})
        QTest::newRow(factor) << QString::fromLatin1(factor);
}

// The scale factor is read when the application starts, so each one needs a
// process of its own: this test again, running the checks above.
void FinePixelsTest::atEachScaleFactor()
{
    QFETCH(QString, factor);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("firstPaint"), QStringLiteral("afterALostRound")});
    QVERIFY(child.waitForFinished(-1));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

NUMAPP_TEST_MAIN(CWinApp, FinePixelsTest)

#include "fine_pixels_test.moc"
