/*
 * Turns shown text and board state into the phrases a screen reader speaks. SpeakableText does the
 * character clean-up, which HistoryLineName reuses; the box, board and result names are joined
 * from words as given, without that clean-up.
 */
#include "windows/spoken_names.h"

#include <QRegularExpression>

QString SpeakableText(const QString& shown)
{
    QString text;
    text.reserve(shown.size());
    for (QChar c : shown) {
        const char16_t code = c.unicode();
        const bool fullWidthAlphanumeric = (code >= u'０' && code <= u'９') || (code >= u'Ａ' && code <= u'Ｚ')
            || (code >= u'ａ' && code <= u'ｚ');
        // One offset serves all three ranges: 'Ａ' (U+FF21) minus '０' (U+FF10) plus '0' (0x30)
        // gives 0x41, 'A'.
        if (fullWidthAlphanumeric)  // the full-width forms lie in ASCII's order
            text += QChar(code - u'０' + u'0');
        else if (c == u'【')
            text += QLatin1Char(' ');
        else if (c == u'】')
            text += QLatin1Char(' ');
        else
            text += c;
    }
    // Collapses ASCII spaces only, so line breaks inside a long text survive.
    static const QRegularExpression kRunsOfSpaces(QStringLiteral("[ ]{2,}"));
    return text.replace(kRunsOfSpaces, QStringLiteral(" ")).trimmed();
}

QString HistoryLineName(const QString& shown)
{
    // Here \d matches ASCII digits only; a line numbered in full-width digits takes the fallback
    // below.
    static const QRegularExpression kLine(QString::fromUtf8("^【(\\d+)】(\\S+)\\s+(.*)$"));
    const QRegularExpressionMatch line = kLine.match(shown);
    if (!line.hasMatch())
        return SpeakableText(shown);
    return SpeakableText(QString::fromUtf8("%1回目 %2 %3").arg(line.captured(1), line.captured(2), line.captured(3)));
}

QString DigitBoxName(int position, const QString& digit, DigitBoxState state)
{
    QStringList words{QString::fromUtf8("%1桁目").arg(position), digit};
    if (state.selected)
        words << QString::fromUtf8("選択中");
    if (state.marked)
        words << QString::fromUtf8("マーク");
    if (state.answer)
        words << QString::fromUtf8("正解の数字");
    return words.join(QLatin1Char(' '));
}

QString BoardName(const QStringList& boxNames)
{
    // Box names contain spaces themselves, so "、" marks where each box ends.
    return QString::fromUtf8("盤面 ") + boxNames.join(QString::fromUtf8("、"));
}

QString ResultBoxName(const QString& result, int tryNumber, const QString& secret)
{
    QStringList words{QString::fromUtf8("結果")};
    if (tryNumber > 0)
        words << QString::fromUtf8("%1回目").arg(tryNumber);
    words << result;
    if (!secret.isEmpty()) {
        words << QString::fromUtf8("正解");
        // Separate words keep "5038" from being read as one number.
        for (QChar digit : secret)
            words << QString(digit);
    }
    return words.join(QLatin1Char(' '));
}
