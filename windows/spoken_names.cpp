#include "windows/spoken_names.h"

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
        for (QChar digit : secret)
            words << QString(digit);
    }
    return words.join(QLatin1Char(' '));
}
