// Helpers shared by the game core tests: rounds with a known secret, and
// boards written as four-character strings ("1234") for readable tables.
#pragma once

#include "game/round.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <utility>
#include <vector>

// Deals the given raw values in turn, starting over after the last.
inline RandomSource RawValues(std::vector<std::int32_t> values)
{
    return [values = std::move(values), next = std::size_t{0}]() mutable {
        return values[next++ % values.size()];
    };
}

// Deals the given digits in turn: d * 3277 is the smallest raw value that
// the draw turns into the digit d.
inline RandomSource DealDigits(const QString& digits)
{
    std::vector<std::int32_t> values;
    for (QChar digit : digits)
        values.push_back(digit.digitValue() * 3277);
    return RawValues(std::move(values));
}

inline std::array<std::int32_t, kDigitCount> Digits(const QString& text)
{
    std::array<std::int32_t, kDigitCount> digits{};
    for (int i = 0; i < kDigitCount; ++i)
        digits[i] = text.at(i).digitValue();
    return digits;
}

inline QString Text(const std::array<std::int32_t, kDigitCount>& digits)
{
    QString text;
    for (std::int32_t digit : digits)
        text += QString::number(digit);
    return text;
}

// The four digit boxes side by side, separated so that a box holding more
// than one character ("10", "-1") cannot pass for a digit.
inline QString Boxes(const std::array<std::string, kDigitCount>& shown)
{
    QStringList boxes;
    for (const std::string& box : shown)
        boxes << QString::fromStdString(box);
    return boxes.join('|');
}

inline QString Boxes(const QString& digits)
{
    return QStringList(digits.split(QString(), Qt::SkipEmptyParts)).join('|');
}

// A fresh round whose secret is the given four digits.
inline RoundState RoundWithSecret(const QString& secret)
{
    RoundState round(DealDigits(secret));
    StartRound(round);
    return round;
}
