// The ids of the controls the windows address, as their templates number
// them. The templates, the windows and the tests name controls by these
// constants only.
#pragma once

// The game window.
inline constexpr int IDC_SCORE = 3;
inline constexpr int IDC_NEXT_GAME = 4;
inline constexpr int IDC_HISTORY_FRAME = 1004;
inline constexpr int IDC_TRY = 1005;
inline constexpr int IDC_HISTORY = 1007;
inline constexpr int IDC_RESULT = 1008;
inline constexpr int IDC_DIGIT1 = 1009;  // 1009–1012: the digit boxes, positions 1–4
inline constexpr int IDC_KEY1 = 1013;    // 1013–1021: keys "１"–"９"
inline constexpr int IDC_KEY0 = 1022;
inline constexpr int IDC_PLUS_ONE = 1023;
inline constexpr int IDC_MINUS_ONE = 1024;
inline constexpr int IDC_SWAP = 1025;

// The window-menu item of the game window that opens the version box.
inline constexpr int IDM_ABOUTBOX = 0x0010;

// The digit boxes by position (1–4), the keys by digit and back: "０" comes
// after "９" in the numbering, as it does on the keypad's template.
constexpr int DigitBoxId(int position) { return IDC_DIGIT1 + position - 1; }
constexpr int DigitKeyId(int digit) { return digit == 0 ? IDC_KEY0 : IDC_KEY1 + digit - 1; }
constexpr int DigitOfKeyId(int id) { return id == IDC_KEY0 ? 0 : id - IDC_KEY1 + 1; }

// The score window.
inline constexpr int IDC_CLEAR = 1014;
inline constexpr int IDC_TOTAL = 1017;
inline constexpr int IDC_THIS_RUN = 1018;
inline constexpr int IDC_AVERAGE = 1019;

// The manual.
inline constexpr int IDC_VERSION_PAGE = 1020;
inline constexpr int IDC_RULES_PAGE = 1021;
inline constexpr int IDC_INSTRUCTIONS_PAGE = 1022;
inline constexpr int IDC_VERSION_NAME = 1024;
inline constexpr int IDC_COPYRIGHT = 1025;
inline constexpr int IDC_VERSION_ICON = 1026;
inline constexpr int IDC_BACK = 1028;
inline constexpr int IDC_FORWARD = 1029;
