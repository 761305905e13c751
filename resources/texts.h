// Texts the windows show that no template holds (UTF-8).
#pragma once

inline constexpr char kTextNoResult[] = "? ? ? ?";
inline constexpr char kTextAbandonQuestion[] = "このゲームは負けになりますよ？";
inline constexpr char kTextRecordNotSaved[] =
    "成績ファイル NumApp.dat を開けないため、今回の成績は保存されません。";
inline constexpr char kTextCountNotSaved[] =
    "成績ファイル NumApp.dat に書き込めないため、この成績は保存されませんでした。";
inline constexpr char kTextCountsNotSaved[] =
    "成績ファイル NumApp.dat に書き込めないため、この成績も、保存を待っていた成績も保存されませんでした。";
inline constexpr char kTextWaitingNotSaved[] =
    "成績ファイル NumApp.dat に書き込めないため、保存を待っていた成績は保存されませんでした。";
inline constexpr char kTextCountWaiting[] =
    "成績ファイル NumApp.dat がいま使えないため、この成績はまだ保存されていません。"
    "ファイルが使えるようになりしだい保存します。";
// When the game ends with changes the file never took.
inline constexpr char kFormatRoundsNotSaved[] =
    "成績ファイル NumApp.dat が使えないため、%1ゲーム分の成績を保存できませんでした。";
inline constexpr char kTextClearAlsoNotSaved[] = "成績のクリアも保存できませんでした。";
inline constexpr char kTextClearNotSaved[] =
    "成績ファイル NumApp.dat が使えないため、成績のクリアを保存できませんでした。";
// When the game ends after the file was given up during the run: the
// rounds that went with it and every one played after it.
inline constexpr char kFormatRoundsLost[] =
    "成績ファイル NumApp.dat が使えなくなったため、%1ゲーム分の成績は保存されませんでした。";
inline constexpr char kTextClearLost[] =
    "成績ファイル NumApp.dat が使えなくなったため、成績のクリアは保存されませんでした。";
// The second line of every record warning: the file's absolute path, then why.
inline constexpr char kFormatRecordDetail[] = "%1：%2";
inline constexpr char kTextClearQuestion[] = "本当に成績をクリアしていいですか？";
// The score window's captions, shown beside its values and read out with them.
inline constexpr char kCaptionTotal[] = "あなたのトータル成績";
inline constexpr char kCaptionThisRun[] = "あなたの今回の成績";
inline constexpr char kCaptionAverage[] = "大当たりまでの平均回数";
inline constexpr char kFormatWinsLosses[] = "%d勝 %d敗";
inline constexpr char kFormatAverage[] = "%lf 回";

// Why the record file cannot be used, for the second line above.
inline constexpr char kReasonNotOpened[] = "ファイルを開く前です";
inline constexpr char kReasonClosed[] = "ファイルはもう閉じています";
inline constexpr char kReasonDirectory[] = "ディレクトリです";
inline constexpr char kReasonSymbolicLink[] = "シンボリックリンクです";
inline constexpr char kReasonNotRegularFile[] = "通常のファイルではありません";
inline constexpr char kReasonHardLinked[] = "ほかのファイルへのハードリンクです";
inline constexpr char kReasonOtherOwner[] = "ほかのユーザーのファイルです";
inline constexpr char kReasonSharedFolder[] = "ほかのユーザーも書き込めるフォルダーです";
inline constexpr char kReasonReplaced[] = "ファイルが削除されたか置き換えられました";
inline constexpr char kReasonShrunk[] = "ファイルがほかのプログラムに切り詰められました";
inline constexpr char kReasonNoSpace[] = "ディスクの空きがありません";
inline constexpr char kReasonQuota[] = "ディスクの使用量が上限に達しました";
inline constexpr char kReasonInputOutput[] = "入出力エラー";
inline constexpr char kReasonAccessDenied[] = "アクセスが拒否されました";
inline constexpr char kReasonReadOnly[] = "読み取り専用のファイルシステムです";
inline constexpr char kReasonTooLarge[] = "ファイルの大きさの上限を超えます";
inline constexpr char kReasonNoPlace[] = "ファイルの場所が見つかりません";
inline constexpr char kReasonNoLock[] = "ファイルをロックできません";
inline constexpr char kReasonTooManyFiles[] = "開いているファイルが多すぎます";
inline constexpr char kReasonNameTooLong[] = "ファイル名が長すぎます";
inline constexpr char kReasonBusy[] = "ファイルが使用中です";
inline constexpr char kReasonInUse[] = "ファイルがほかのプログラムに使われています";
inline constexpr char kReasonInterrupted[] = "ファイルの操作が何度も中断されました";
inline constexpr char kReasonUnknown[] = "原因のわからないエラーです";
inline constexpr char kFormatReasonErrno[] = "エラーが起きました（エラー番号 %1）";
