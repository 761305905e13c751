// The rules of one round and the editing of the guess on the board.
// No window code: the main window calls these and shows their texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A source of values 0–32767; the secret's digits are drawn from it.
using RandomSource = std::function<std::int32_t()>;

// A new generator seeded from std::random_device at each call. A round state
// made without a source of its own gets one and deals every round from it,
// so two rounds dealt within the same second still get different secrets.
RandomSource SeededRandom();

inline constexpr int kDigitCount = 4;
inline constexpr std::int32_t kMaxTries = 10;

// Key codes for ApplyKey besides the digits 0–9.
inline constexpr int kKeyPlusOne = 10;
inline constexpr int kKeyMinusOne = 11;

// The game's one state. Its rows are arrays indexed 0–3 for the positions
// 1–4 that every text shown to the player uses; AtPosition reads them by
// position.
struct RoundState {
    explicit RoundState(RandomSource source = SeededRandom());

    std::array<std::int32_t, kDigitCount> secret{};
    std::array<std::int32_t, kDigitCount> guess{};
    std::array<std::string, kDigitCount> shown{"0", "0", "0", "0"};
    std::array<std::int32_t, kDigitCount> selected{};
    std::array<std::int32_t, kDigitCount> marked{};
    std::int32_t tryCount = 0;  // 0 fresh, 1–9 in play, 10 over
    RandomSource random;
};

// The entry of a row of the board (secret, guess, shown, a flag row) at a
// position 1–4.
template <class Row>
constexpr auto& AtPosition(Row& row, int position)
{
    return row[static_cast<std::size_t>(position - 1)];
}

struct TryOutcome {
    enum class Kind { Duplicate, Miss, Won, Lost };

    Kind kind = Kind::Duplicate;
    int first = 0;   // Duplicate: the two positions k < j, 1-based
    int second = 0;
    int bulls = 0;
    int hits = 0;
    int triesUsed = 0;        // Won: 1–10
    std::string text;         // Duplicate: the warning; otherwise the result text
    std::string historyLine;  // Miss only
};

void StartRound(RoundState& state);
void DrawSecret(RoundState& state);
TryOutcome EvaluateTry(RoundState& state);
bool RoundInPlay(const RoundState& state);  // 0 < tryCount < 10
bool RoundOver(const RoundState& state);    // tryCount >= 10

// position is 1–4, or std::nullopt for none (which clears the row).
void SelectAt(RoundState& state, std::optional<int> position);
void MarkAt(RoundState& state, std::optional<int> position);
void ApplyKey(RoundState& state, int code);  // 0–9, kKeyPlusOne, kKeyMinusOne
void SwapDigits(RoundState& state);

// The position whose flag is set (the highest if several are), or none.
std::optional<int> SelectedPosition(const RoundState& state);
std::optional<int> MarkedPosition(const RoundState& state);
// The position one box right (step +1) or left (step -1) of `from`, wrapping
// from 4 to 1 and from 1 to 4. From none, right enters at 1 and left at 4.
int NextPosition(std::optional<int> from, int step);
