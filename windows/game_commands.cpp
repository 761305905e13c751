#include "windows/game_commands.h"

#include "windows/game_dlg.h"
#include "windows/spoken_names.h"

#include <QKeyEvent>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// The rows, written in a class the game window lets bind its handlers.
class GameCommandTable {
public:
    static constexpr auto Rows()
    {
        return std::to_array<GameCommand>({
            DigitKey(0), DigitKey(1), DigitKey(2), DigitKey(3), DigitKey(4),
            DigitKey(5), DigitKey(6), DigitKey(7), DigitKey(8), DigitKey(9),
            {
                .id = IDC_PLUS_ONE,
                .onPress = OnCommand<&CGameDlg::OnKeypad>(IDC_PLUS_ONE),
                .key = Qt::Key_Plus,
                .spokenName = "プラス1",
                .does = "選択中の数字を１増やす",
                .doesInEnglish = "step the selected digit up (9 wraps round to 0)",
            },
            {
                .id = IDC_MINUS_ONE,
                .onPress = OnCommand<&CGameDlg::OnKeypad>(IDC_MINUS_ONE),
                .key = Qt::Key_Minus,
                .spokenName = "マイナス1",
                .does = "選択中の数字を１減らす",
                .doesInEnglish = "step the selected digit down (0 wraps round to 9)",
            },
            {
                .action = GameAction::SelectLeft,
                .key = Qt::Key_Left,
                .does = "選択を移動",
                .doesInEnglish = "move the selection one box, round from box 4 to 1",
            },
            {
                .action = GameAction::SelectRight,
                .key = Qt::Key_Right,
                .does = "選択を移動",
                .doesInEnglish = "move the selection one box, round from box 4 to 1",
            },
            {
                .action = GameAction::MarkLeft,
                .key = Qt::Key_Left,
                .modifier = Qt::ShiftModifier,
                .does = "マークを移動",
                .doesInEnglish = "move the mark the same way",
            },
            {
                .action = GameAction::MarkRight,
                .key = Qt::Key_Right,
                .modifier = Qt::ShiftModifier,
                .does = "マークを移動",
                .doesInEnglish = "move the mark the same way",
            },
            {
                .id = IDC_SWAP,
                .onPress = OnCommand<&CGameDlg::OnSwap>(IDC_SWAP),
                .key = Qt::Key_S,
                .oncePerPress = true,
                .spokenName = "入れ替え",
                .does = "選択とマークの数字を入れ替える",
                .doesInEnglish = "swap the selected and the marked digit",
            },
            {
                .id = IDC_TRY,
                .onPress = OnCommand<&CGameDlg::OnTry>(IDC_TRY),
                .key = Qt::Key_T,
                .oncePerPress = true,
                .spokenName = "TRY",
                .does = "TRYする",
                .doesInEnglish = "try the board (nothing while TRY is greyed)",
            },
            {
                .action = GameAction::SpeakKeys,
                .key = Qt::Key_K,
                .does = "キー操作を聞く",
                .doesInEnglish = "read this key list out again to a screen reader",
            },
            {
                .id = IDOK,
                .key = kCancelKey,
                .owner = KeyOwner::Layer,
                .does = "ゲームを終わる",
                .doesInEnglish = "leave the game; asks before giving up a round",
            },
            {
                .id = ID_HELP,
                .onPress = OnCommand<&CGameDlg::OnHelp>(ID_HELP),
                .key = kHelpKey,
                .owner = KeyOwner::Layer,
                .does = "説明書を開く",
                .doesInEnglish = "open the manual",
            },
            {
                .id = IDC_NEXT_GAME,
                .onPress = OnCommand<&CGameDlg::OnNextGame>(IDC_NEXT_GAME),
                .does = "次のゲームを始める",
            },
            {
                .id = IDC_SCORE,
                .onPress = OnCommand<&CGameDlg::OnScore>(IDC_SCORE),
                .does = "成績を見る",
            },
        });
    }

private:
    // The keys' captions are full-width digits, which speech engines skip.
    static constexpr const char* kSpokenDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

    static constexpr GameCommand DigitKey(int digit)
    {
        return {
            .id = DigitKeyId(digit),
            .onPress = OnCommand<&CGameDlg::OnKeypad>(DigitKeyId(digit)),
            .key = static_cast<Qt::Key>(Qt::Key_0 + digit),
            .spokenName = kSpokenDigits[digit],
            .does = "選択中の桁にこの数字を入れる",
            .doesInEnglish = "write the digit into the selected box",
        };
    }
};

namespace {

constexpr auto kCommands = GameCommandTable::Rows();
static_assert(std::all_of(kCommands.begin(), kCommands.end(), [](const GameCommand& command) {
                  return command.onPress.first == 0 || (command.onPress.first == command.id && command.onPress.last == command.id);
              }),
              "a row's handler is bound to the row's own button");

// The rows with a handler, as the window's command table. A row without one
// binds no id (its onPress is empty); the ids, not the handlers, are
// compared, as comparing a function's address is no constant expression
// under the sanitizers.
constexpr bool Handled(const GameCommand& command) { return command.onPress.first != 0; }

constexpr auto kHandlers = [] {
    std::array<CommandEntry, std::count_if(kCommands.begin(), kCommands.end(), Handled)> handlers{};
    std::size_t next = 0;
    for (const GameCommand& command : kCommands) {
        if (Handled(command))
            handlers[next++] = command.onPress;
    }
    return handlers;
}();

QString Utf8(const char* text) { return QString::fromUtf8(text); }

bool SameText(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

bool HasKey(const GameCommand& command) { return command.key != Qt::Key_unknown; }

QString BareKeyName(Qt::Key key, KeyLanguage language)
{
    const bool english = language == KeyLanguage::English;
    switch (key) {
    case Qt::Key_Left: return english ? QStringLiteral("Left") : Utf8("←");
    case Qt::Key_Right: return english ? QStringLiteral("Right") : Utf8("→");
    case Qt::Key_Escape: return english ? QStringLiteral("Escape") : QStringLiteral("Esc");
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Digits, letters, + and -: the key code is the character.
    return QString(QChar(key));
}

// The first rows whose text, found by `text`, is the first row's.
template <class Text>
std::span<const GameCommand> RunOfSameText(std::span<const GameCommand> rows, Text text)
{
    const auto end = std::find_if(rows.begin() + 1, rows.end(), [&](const GameCommand& row) {
        return !SameText(text(row), text(rows.front()));
    });
    return rows.first(std::size_t(end - rows.begin()));
}

// "0～9" / "0-9" for a run of more than two keys, else "←と→" / "Left, Right".
QString KeysOf(std::span<const GameCommand> run, KeyLanguage language)
{
    const bool english = language == KeyLanguage::English;
    if (run.size() > 2) {
        return KeyName(run.front(), language) + (english ? QStringLiteral("-") : Utf8("～"))
            + KeyName(run.back(), language);
    }
    QStringList names;
    for (const GameCommand& row : run)
        names << KeyName(row, language);
    return names.join(english ? QStringLiteral(", ") : Utf8("と"));
}

// Each run of rows with a key and the same text, in table order.
template <class Text, class Visit>
void ForEachKeyedRun(Text text, Visit visit)
{
    std::span<const GameCommand> rows = kCommands;
    while (!rows.empty()) {
        const std::span<const GameCommand> run = RunOfSameText(rows, text);
        if (HasKey(run.front()) && text(run.front()))
            visit(run);
        rows = rows.subspan(run.size());
    }
}

}  // namespace

std::span<const GameCommand> GameCommands() { return kCommands; }

std::span<const CommandEntry> GameCommandHandlers() { return kHandlers; }

const GameCommand* CommandForKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    const GameCommand* withoutShift = nullptr;
    for (const GameCommand& command : kCommands) {
        if (command.owner != KeyOwner::GameWindow || command.key != key.key())
            continue;
        if (held == command.modifier)
            return &command;
        if (held == Qt::ShiftModifier && command.modifier == Qt::NoModifier)
            withoutShift = &command;
    }
    return withoutShift;
}

QString KeyName(const GameCommand& command, KeyLanguage language)
{
    if (!HasKey(command))
        return {};
    const QString bare = BareKeyName(command.key, language);
    return command.modifier == Qt::ShiftModifier ? QStringLiteral("Shift+") + bare : bare;
}

std::optional<QString> ToolTip(const GameCommand& command)
{
    if (command.id == 0 || !command.does)
        return std::nullopt;
    if (!HasKey(command))
        return Utf8(command.does);
    return Utf8("%1（%2 キー）").arg(Utf8(command.does), KeyName(command, KeyLanguage::Japanese));
}

QString SpokenKeyList()
{
    QStringList parts;
    ForEachKeyedRun([](const GameCommand& row) { return row.does; },
                    [&](std::span<const GameCommand> run) {
                        parts << KeysOf(run, KeyLanguage::Japanese) + Utf8("で") + Utf8(run.front().does);
                    });
    return SpeakableText(Utf8("キー操作: ") + parts.join(Utf8("、")));
}

std::string EnglishKeyList()
{
    struct Line {
        QString keys;
        const char* text;
    };
    std::vector<Line> lines;
    ForEachKeyedRun([](const GameCommand& row) { return row.doesInEnglish; },
                    [&](std::span<const GameCommand> run) {
                        lines.push_back({KeysOf(run, KeyLanguage::English), run.front().doesInEnglish});
                    });
    qsizetype width = 0;
    for (const Line& line : lines)
        width = std::max(width, line.keys.size());
    std::string list;
    for (const Line& line : lines)
        list += "  " + line.keys.leftJustified(width + 2).toStdString() + line.text + '\n';
    return list;
}
