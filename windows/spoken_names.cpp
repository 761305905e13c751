#include "spoken_names.h"

#include <QStringList>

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

QString ResultBoxName(const QString& result)
{
    return QString::fromUtf8("結果 ") + result;
}
