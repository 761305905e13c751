/*
 * Deals a secret of four different digits, edits the player's guess and scores it, all in the
 * RoundState that callers pass in. StartRound must come before the first try, since a new state's
 * secret is all zeros. The selected and marked flags choose the digits that ApplyKey and
 * SwapDigits change, and both then copy the guess into the shown texts. EvaluateTry advances
 * tryCount, from which RoundInPlay and RoundOver tell the round's stage.
 */
#include "game/round.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>

namespace {

constexpr std::int32_t kRandomRange = 32768;  // a source yields 0 to kRandomRange - 1

// printf-style formatting into a small fixed buffer; every text of a round
// is far shorter than this. The attribute keeps the arguments type-checked.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* pattern, ...)
{
    char buffer[64];
    std::va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

void ShowDigits(std::array<std::string, kDigitCount>& shown,
                const std::array<std::int32_t, kDigitCount>& digits)
{
    for (int position = 1; position <= kDigitCount; ++position)
        AtPosition(shown, position) = Format("%d", AtPosition(digits, position));
}

void ClearFlags(RoundState& state)
{
    state.selected.fill(0);
    state.marked.fill(0);
}

void SetOnly(std::array<std::int32_t, kDigitCount>& flags, std::optional<int> position)
{
    // An empty position equals no number, so it clears the whole row.
    for (int each = 1; each <= kDigitCount; ++each)
        AtPosition(flags, each) = (position == each) ? 1 : 0;
}

std::optional<int> HighestFlaggedPosition(const std::array<std::int32_t, kDigitCount>& flags)
{
    for (int position = kDigitCount; position >= 1; --position) {
        if (AtPosition(flags, position) != 0)
            return position;
    }
    return std::nullopt;
}

// The position of the highest set flag, or 1 when none is set.
int HighestFlaggedOrFirst(const std::array<std::int32_t, kDigitCount>& flags)
{
    return HighestFlaggedPosition(flags).value_or(1);
}

}  // namespace

RandomSource SeededRandom()
{
    // std::function must be copyable, so the generator is shared between
    // copies instead of being duplicated (a copy would repeat the sequence).
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] {
        std::uniform_int_distribution<std::int32_t> values(0, kRandomRange - 1);
        return values(*engine);
    };
}

RoundState::RoundState(RandomSource source)
    : random(std::move(source))
{
}

void StartRound(RoundState& state)
{
    state.tryCount = 0;
    state.guess.fill(0);
    ShowDigits(state.shown, state.guess);
    ClearFlags(state);
    DrawSecret(state);
}

// Scales a value to a digit by integer division: 3276 gives 32760 / 32768 = 0, 3277 gives 1 and
// 32767 gives 9. A digit is redrawn while it equals one drawn before it, so the source must in
// time yield a new one.
void DrawSecret(RoundState& state)
{
    auto& secret = state.secret;
    for (int i = 0; i < kDigitCount; ++i) {
        const auto earlier = secret.begin();
        const auto current = secret.begin() + i;
        do {
            *current = state.random() * 10 / kRandomRange;
        } while (std::find(earlier, current, *current) != current);
    }
}

TryOutcome EvaluateTry(RoundState& state)
{
    TryOutcome outcome;
    const auto& guess = state.guess;
    const auto& secret = state.secret;

    // A guess with a repeated digit returns before the try is counted and keeps the flags. The
    // lowest second position wins: 1221 reports 2 and 3, not 1 and 4.
    for (int second = 2; second <= kDigitCount; ++second) {
        for (int first = 1; first < second; ++first) {
            if (AtPosition(guess, second) == AtPosition(guess, first)) {
                outcome.kind = TryOutcome::Kind::Duplicate;
                outcome.first = first;
                outcome.second = second;
                outcome.text = Format("%d桁目と%d桁目が同じ数字です。", first, second);
                return outcome;
            }
        }
    }

    // Both rows hold different digits here, so a guessed digit matches at most once. Secret 1234
    // and guess 1325 give 1B 2H.
    for (int guessed = 1; guessed <= kDigitCount; ++guessed) {
        for (int hidden = 1; hidden <= kDigitCount; ++hidden) {
            if (AtPosition(guess, guessed) != AtPosition(secret, hidden))
                continue;
            if (guessed == hidden)
                ++outcome.bulls;
            else
                ++outcome.hits;
        }
    }

    ++state.tryCount;
    ClearFlags(state);

    // Tested before the try limit, so a correct tenth try wins. The real count is saved first,
    // because tryCount then jumps to the limit to make RoundOver true.
    if (outcome.bulls == kDigitCount) {
        outcome.kind = TryOutcome::Kind::Won;
        outcome.text = "大当り";
        outcome.triesUsed = state.tryCount;
        state.tryCount = kMaxTries;
        return outcome;
    }

    if (state.tryCount < kMaxTries) {
        outcome.kind = TryOutcome::Kind::Miss;
        outcome.text = Format("%dB %dH", outcome.bulls, outcome.hits);
        outcome.historyLine = Format("【%d】%d%d%d%d   %s", state.tryCount, guess[0], guess[1],
                                     guess[2], guess[3], outcome.text.c_str());
        return outcome;
    }

    outcome.kind = TryOutcome::Kind::Lost;
    outcome.text = "ブー！";
    // Only the shown texts take the secret; the guess keeps the player's digits.
    ShowDigits(state.shown, secret);
    return outcome;
}

bool RoundInPlay(const RoundState& state)
{
    return state.tryCount > 0 && state.tryCount < kMaxTries;
}

bool RoundOver(const RoundState& state)
{
    return state.tryCount >= kMaxTries;
}

void SelectAt(RoundState& state, std::optional<int> position)
{
    SetOnly(state.selected, position);
}

void MarkAt(RoundState& state, std::optional<int> position)
{
    SetOnly(state.marked, position);
}

void ApplyKey(RoundState& state, int code)
{
    for (int position = 1; position <= kDigitCount; ++position) {
        if (AtPosition(state.selected, position) == 0)
            continue;
        auto& digit = AtPosition(state.guess, position);
        // Adding 9 steps down without a negative remainder: 0 becomes 9. An unknown code leaves
        // the digit alone.
        if (code >= 0 && code <= 9)
            digit = code;
        else if (code == kKeyPlusOne)
            digit = (digit + 1) % 10;
        else if (code == kKeyMinusOne)
            digit = (digit + 9) % 10;
    }
    // Rewritten even when nothing changed: after a lost round this puts the
    // player's own digits back in place of the revealed secret.
    ShowDigits(state.shown, state.guess);
}

// A missing flag counts as position 1: with 3 selected and nothing marked, digits 3 and 1 change
// places. The flags stay put.
void SwapDigits(RoundState& state)
{
    std::swap(AtPosition(state.guess, HighestFlaggedOrFirst(state.selected)),
              AtPosition(state.guess, HighestFlaggedOrFirst(state.marked)));
    ShowDigits(state.shown, state.guess);
}

std::optional<int> SelectedPosition(const RoundState& state)
{
    return HighestFlaggedPosition(state.selected);
}

std::optional<int> MarkedPosition(const RoundState& state)
{
    return HighestFlaggedPosition(state.marked);
}

int NextPosition(std::optional<int> from, int step)
{
    if (!from)
        return step > 0 ? 1 : kDigitCount;
    // The remainder can be negative, hence the second wrap: from 1, step -1 gives -1, then 3, so
    // position 4.
    const int index = (*from - 1 + step) % kDigitCount;
    return (index + kDigitCount) % kDigitCount + 1;
}
