/*
 * Runs a game window in its modal loop while a test drives it and reads its state. The constructor
 * routes the application's message boxes into this object, which records each request and answers
 * from a queue. Play then creates the window that the click, key and text methods work on, so
 * those need Play to have been called first. The destructor unhooks the object from the
 * application again.
 */
#include "tests/support/game_session.h"

#include "tests/support/dialog_items.h"
#include "tests/support/modal_steps.h"
#include "tests/support/record_file.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QTest>

RandomSource Deal(std::vector<int> digits)
{
    return [digits = std::move(digits), next = std::size_t{0}]() mutable {
        // The position lives in the closure and wraps round: {1, 2} yields 3277, 6554, 3277 and so
        // on. The list must not be empty, since its size is the divisor.
        return static_cast<std::int32_t>(digits[next++ % digits.size()] * 3277);
    };
}

Session::Session(RecordWriteCalls disk, RandomSource deal)
    : round_(std::move(deal)), record_(std::move(disk), kTestLockPatience)
{
    // The callback holds this, so it must not outlive the session; the destructor removes it.
    AfxGetApp()->SetMessageBoxSeam([this](const MessageBoxRequest& request) {
        asked_.push_back(request);
        // Recorded together with the request, before any answer, so the same index in both lists
        // means the same box. Before the first Play there is no window and the entry is false.
        askedOverWindow_.push_back(window() && window()->isVisible());
        if (answers_.empty())
            return request.buttons == MessageButtons::Ok ? IDOK : IDNO;
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

Session::~Session()
{
    // The destructor body runs before the members are destroyed, so the application lets go of the
    // window and the callback while both still exist.
    AfxGetApp()->SetMainWindow(nullptr);
    AfxGetApp()->SetMessageBoxSeam(nullptr);
}

int Session::Play(const std::function<void()>& inside)
{
    // Another Play replaces the window but passes the same round, record, score window and manual,
    // so their state carries over.
    game_ = std::make_unique<CGameDlg>(round_, record_, score_, manual_);
    AfxGetApp()->SetMainWindow(game_.get());
    return RunModal(*game_, inside);
}

// The :: is needed: inside the class the plain name finds the member, not the helper.
void Session::Click(int id) { ::Click(*game_, id); }

void Session::PressAt(QPoint client, Qt::MouseButton button) { ::PressAt(*game_, client, button); }

void Session::EnterBoard(const char* digits)
{
    for (int position = 1; position <= kDigitCount; ++position) {
        // Selecting every box explicitly keeps the entry independent of where the selection stands
        // after a digit.
        SelectBox(position);
        Key(AtPosition(digits, position) - '0');
    }
}

QString Session::Text(int id) const { return ItemText(*game_, id); }

QString Session::Board() const
{
    QString board;
    for (int position = 1; position <= kDigitCount; ++position)
        board += Text(DigitBoxId(position));
    return board;
}

QStringList Session::History() const { return ListLines(*game_, IDC_HISTORY); }

void Session::Type(const QString& keys)
{
    for (const QString& token : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Looked up again for each token, because the key before may have moved the focus.
        QWidget* focus = window()->focusWidget();
        QWidget* target = focus ? focus : window();
        if (token.startsWith(QLatin1Char('~'))) {
            const auto [key, modifiers] = KeyOf(token.mid(1));
            // Sent by hand because keyClick would send a press and a release; this is a lone press
            // with the auto-repeat flag set.
            QKeyEvent repeat(QEvent::KeyPress, key, modifiers, token.mid(1).toLower(), true);
            QApplication::sendEvent(target, &repeat);
            continue;
        }
        const auto [key, modifiers] = KeyOf(token);
        QTest::keyClick(target, key, modifiers);
    }
}

QString Session::AccessibleName(int id) const { return ::AccessibleName(game_->GetDlgItem(id)); }

QString Session::BoardName() const
{
    for (const QGroupBox* frame : game_->window()->findChildren<QGroupBox*>()) {
        // The board's frame is recognised by its geometry enclosing the first digit box; with no
        // such frame the name is empty.
        if (frame->geometry().contains(game_->ItemRect(DigitBoxId(1))))
            return ::AccessibleName(const_cast<QGroupBox*>(frame));
    }
    return {};
}

QStringList Session::DigitBoxNames() const
{
    QStringList names;
    for (int position = 1; position <= kDigitCount; ++position)
        names << AccessibleName(DigitBoxId(position));
    return names;
}

std::pair<Qt::Key, Qt::KeyboardModifiers> Session::KeyOf(const QString& token)
{
    static const QHash<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named{
        {QStringLiteral("R"), {Qt::Key_Right, Qt::NoModifier}},
        {QStringLiteral("L"), {Qt::Key_Left, Qt::NoModifier}},
        {QStringLiteral("SR"), {Qt::Key_Right, Qt::ShiftModifier}},
        {QStringLiteral("SL"), {Qt::Key_Left, Qt::ShiftModifier}},
        {QStringLiteral("U"), {Qt::Key_Up, Qt::NoModifier}},
        {QStringLiteral("D"), {Qt::Key_Down, Qt::NoModifier}},
        {QStringLiteral("Enter"), {Qt::Key_Return, Qt::NoModifier}},
        {QStringLiteral("Tab"), {Qt::Key_Tab, Qt::NoModifier}},
    };
    // Named tokens win and are case-sensitive: "R" is the right arrow, while "r" falls through to
    // the letter key.
    if (auto it = named.find(token); it != named.end())
        return *it;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (token.size() == 2 && token.at(0) == QLatin1Char('K'))
        modifiers = Qt::KeypadModifier;
    else if (token.size() == 2 && token.at(0) == QLatin1Char('C'))
        modifiers = Qt::ControlModifier;
    else if (token.size() == 2 && token.at(0) == QLatin1Char('^'))
        modifiers = Qt::ShiftModifier;
    // Qt's key codes for letters and digits equal their upper-case character codes, so "t" gives
    // Key_T and "K5" gives Key_5 with the keypad modifier. The token must have at least one
    // character.
    const QChar last = token.back().toUpper();
    return {static_cast<Qt::Key>(last.unicode()), modifiers};
}
