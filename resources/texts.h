// Texts the windows show that no template holds (UTF-8).
#pragma once

inline constexpr char kTextNoResult[] = "? ? ? ?";
inline constexpr char kTextAbandonQuestion[] = "このゲームは負けになりますよ？";
inline constexpr char kTextRecordNotSaved[] =
    "成績ファイル NumApp.dat を開けないため、今回の成績は保存されません。";
inline constexpr char kTextClearQuestion[] = "本当に成績をクリアしていいですか？";
inline constexpr char kFormatWinsLosses[] = "%d勝 %d敗";
inline constexpr char kFormatAverage[] = "%lf 回";
