#include "resources/resources.h"

#include "resources/control_ids.h"
#include "resources/texts.h"
#include "resources/version.h"

#include <iterator>

namespace {

#include "icon128_16.xpm"
#include "icon128_32.xpm"
#include "icon_exclamation_32.xpm"
#include "icon_question_32.xpm"

constexpr unsigned kFlatButton = kFlat | kTabStop;
constexpr unsigned kButton = kTabStop;
constexpr unsigned kDefault = kDefaultButton | kTabStop;
constexpr unsigned kResultBox = kCentered | kSunken;
constexpr unsigned kManualPage = kWordWrap | kHidden;

constexpr unsigned kModalDialog = kCaption | kSystemMenu;

// The version box.
constexpr ControlTemplate kAboutControls[] = {
    {IDC_STATIC, ControlKind::Icon, kStyleNone, "128", 11, 17, 20, 20},
    {IDC_STATIC, ControlKind::Label, kNoPrefix, "数当てゲーム Version " NUMAPP_VERSION, 40, 10, 119, 8},
    {IDC_STATIC, ControlKind::Label, kStyleNone, "Copyright (C) 2026 NumApp 開発者", 40, 25, 119, 8},
    {IDOK, ControlKind::PushButton, kDefault, "OK", 178, 7, 32, 14},
};

// The main window: the board, the keypad, the history and the commands.
constexpr ControlTemplate kGameControls[] = {
    {IDOK, ControlKind::PushButton, kFlatButton, "終  了", 168, 167, 46, 14},
    {IDC_HISTORY_FRAME, ControlKind::GroupBox, kStyleNone, "はずれデータ", 114, 7, 102, 139},
    {IDC_TRY, ControlKind::PushButton, kFlatButton, "Ｔ Ｒ Ｙ ！", 38, 97, 67, 20},
    {IDC_RESULT, ControlKind::Label, kResultBox, "Static", 13, 18, 92, 32},
    {IDC_HISTORY, ControlKind::ListBox, kBorder | kVerticalScroll | kTabStop, "", 118, 22, 93, 116},
    {DigitBoxId(1), ControlKind::Label, kResultBox, "", 22, 54, 17, 32},
    {DigitBoxId(2), ControlKind::Label, kResultBox, "", 41, 54, 17, 32},
    {DigitBoxId(3), ControlKind::Label, kResultBox, "", 60, 54, 17, 32},
    {DigitBoxId(4), ControlKind::Label, kResultBox, "", 79, 54, 17, 32},
    {DigitKeyId(1), ControlKind::PushButton, kFlatButton, "１", 15, 119, 20, 20},
    {DigitKeyId(2), ControlKind::PushButton, kFlatButton, "２", 38, 119, 20, 20},
    {DigitKeyId(3), ControlKind::PushButton, kFlatButton, "３", 61, 119, 20, 20},
    {DigitKeyId(4), ControlKind::PushButton, kFlatButton, "４", 15, 140, 20, 20},
    {DigitKeyId(5), ControlKind::PushButton, kFlatButton, "５", 38, 140, 20, 20},
    {DigitKeyId(6), ControlKind::PushButton, kFlatButton, "６", 61, 140, 20, 20},
    {DigitKeyId(7), ControlKind::PushButton, kFlatButton, "７", 15, 161, 20, 20},
    {DigitKeyId(8), ControlKind::PushButton, kFlatButton, "８", 38, 161, 20, 20},
    {DigitKeyId(9), ControlKind::PushButton, kFlatButton, "９", 61, 161, 20, 20},
    {DigitKeyId(0), ControlKind::PushButton, kFlatButton, "０", 15, 97, 20, 20},
    {IDC_PLUS_ONE, ControlKind::PushButton, kFlatButton, "＋１", 84, 140, 20, 20},
    {IDC_MINUS_ONE, ControlKind::PushButton, kFlatButton, "－１", 84, 161, 20, 20},
    {IDC_SWAP, ControlKind::PushButton, kFlatButton, "←→", 84, 119, 20, 20},
    {ID_HELP, ControlKind::PushButton, kFlatButton, "ヘルプ", 117, 167, 46, 14},
    {IDC_SCORE, ControlKind::PushButton, kFlatButton, "成  績", 168, 151, 46, 14},
    {IDC_NEXT_GAME, ControlKind::PushButton, kFlatButton, "次のゲーム", 117, 151, 46, 14},
    {IDC_STATIC, ControlKind::GroupBox, kStyleNone, "", 6, 7, 104, 83},
};

// The score window.
constexpr ControlTemplate kScoreControls[] = {
    {IDOK, ControlKind::PushButton, kDefault, "OK", 26, 124, 50, 14},
    {IDC_CLEAR, ControlKind::PushButton, kButton, "成績をクリア", 85, 124, 50, 14},
    {IDC_STATIC, ControlKind::GroupBox, kStyleNone, "成績表", 7, 7, 147, 107},
    {IDC_STATIC, ControlKind::Label, kStyleNone, kCaptionTotal, 17, 23, 67, 8},
    {IDC_STATIC, ControlKind::Label, kStyleNone, kCaptionThisRun, 17, 51, 67, 8},
    // Wider than the other captions: this one needs 125 pixels in its font.
    {IDC_STATIC, ControlKind::Label, kStyleNone, kCaptionAverage, 17, 79, 75, 8},
    {IDC_TOTAL, ControlKind::Label, kStyleNone, "０勝 ０敗", 76, 35, 67, 8},
    {IDC_THIS_RUN, ControlKind::Label, kStyleNone, "０勝 ０敗", 76, 63, 67, 8},
    {IDC_AVERAGE, ControlKind::Label, kStyleNone, "０．０００ 回", 76, 91, 67, 8},
};

// The manual: three pages stacked in one place, shown one at a time.
constexpr ControlTemplate kManualControls[] = {
    {IDOK, ControlKind::PushButton, kButton, "閉じる", 94, 189, 50, 14},
    {IDC_VERSION_PAGE, ControlKind::Label, kManualPage, " 【バージョン情報】", 7, 66, 51, 52},
    {IDC_RULES_PAGE, ControlKind::Label, kManualPage, "【数当てゲームルール説明】", 61, 66, 82, 52},
    {IDC_INSTRUCTIONS_PAGE, ControlKind::Label, kManualPage, "【数当てゲーム操作説明】", 146, 66, 82, 52},
    {IDC_VERSION_ICON, ControlKind::Icon, kHidden, "128", 16, 40, 20, 20},
    {IDC_VERSION_NAME, ControlKind::Label, kNoPrefix | kHidden, "数当てゲームVersion " NUMAPP_VERSION, 7, 17, 119, 8},
    {IDC_COPYRIGHT, ControlKind::Label, kHidden, "Copyright (C) 2026年12月 NumApp 開発者", 7, 29, 119, 8},
    {IDC_BACK, ControlKind::PushButton, kButton, "<<", 200, 2, 14, 16},
    {IDC_FORWARD, ControlKind::PushButton, kButton, ">>", 214, 2, 14, 16},
};

constexpr DialogTemplate kTemplates[] = {
    {IDD_ABOUTBOX, "ﾊﾞｰｼﾞｮﾝ情報 数当てゲーム", 217, 55, "ＭＳ Ｐゴシック", 9, kModalDialog,
     kAboutControls},
    {IDD_GAME, "数あてゲーム", 223, 189, "ＭＳ Ｐゴシック", 9,
     kCaption | kSystemMenu | kAppWindow, kGameControls},
    {IDD_SCORE, "あなたの成績", 161, 145, "ＭＳ Ｐゴシック", 9, kModalDialog, kScoreControls},
    {IDD_MANUAL, "説明書", 235, 207, "ＭＳ Ｐゴシック", 9, kModalDialog, kManualControls},
};

struct StringResource {
    int id;
    const char* text;
};

constexpr StringResource kStrings[] = {
    {IDS_ABOUTBOX, "ﾊﾞｰｼﾞｮﾝ情報(数当てゲーム) (&A)..."},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id)
{
    for (const DialogTemplate& dialog : kTemplates) {
        if (dialog.id == id)
            return &dialog;
    }
    return nullptr;
}

const char* FindString(int id)
{
    for (const StringResource& string : kStrings) {
        if (string.id == id)
            return string.text;
    }
    return nullptr;
}

const char* const* FindIconXpm(int id, int size)
{
    if (id == IDI_QUESTION || id == IDI_EXCLAMATION) {
        if (size != 32)
            return nullptr;
        return id == IDI_QUESTION ? icon_question_32 : icon_exclamation_32;
    }
    if (id != IDR_MAINFRAME)
        return nullptr;
    if (size == 32)
        return icon128_32;
    if (size == 16)
        return icon128_16;
    return nullptr;
}
