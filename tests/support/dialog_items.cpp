#include "tests/support/dialog_items.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

void Click(const CDialog& window, int id)
{
    QWidget* control = window.GetDlgItem(id);
    QVERIFY2(control, qPrintable(QStringLiteral("no control %1").arg(id)));
    QTest::mouseClick(control, Qt::LeftButton);
}

void PressKey(const CDialog& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* surface = window.window();
    QVERIFY2(surface, "the window is not open");
    QWidget* focus = surface->focusWidget();
    QTest::keyClick(focus ? focus : surface, key, modifiers);
}

void CloseBy(const CDialog& window, Closing way, int buttonId)
{
    switch (way) {
    case Closing::Button:
        Click(window, buttonId);
        break;
    case Closing::Enter:
        PressKey(window, Qt::Key_Return);
        break;
    case Closing::Escape:
        PressKey(window, Qt::Key_Escape);
        break;
    case Closing::CloseBox:
        QVERIFY2(window.window(), "the window is not open");
        window.window()->close();
        break;
    }
}

QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    return control ? control->text(QAccessible::Name) : QStringLiteral("(not accessible)");
}

namespace {

bool Unspeakable(const QString& text)
{
    static const QRegularExpression kFullWidth(QString::fromUtf8("[０-９Ａ-Ｚａ-ｚ【】]"));
    return text.contains(kFullWidth);
}

void CollectUnspeakable(QAccessibleInterface* node, QStringList& found, int depth)
{
    if (!node || depth > 20)
        return;
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
        const QString text = node->text(kind);
        if (Unspeakable(text))
            found << QStringLiteral("%1: %2").arg(int(node->role())).arg(text);
    }
    for (int index = 0; index < node->childCount(); ++index)
        CollectUnspeakable(node->child(index), found, depth + 1);
}

}  // namespace

QStringList UnspeakableAccessibleTexts(QWidget* window)
{
    QStringList found;
    CollectUnspeakable(QAccessible::queryAccessibleInterface(window), found, 0);
    return found;
}

bool AccessiblyShown(QWidget* widget)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    return control && !control->state().invisible;
}

void PressAt(const CDialog& window, QPoint client, Qt::MouseButton button)
{
    QWidget* surface = window.window();
    QVERIFY2(surface, "the window is not open");
    QWidget* target = surface->childAt(client);
    if (!target)
        target = surface;
    QTest::mouseClick(target, button, {}, target->mapFrom(surface, client));
}

QString ItemText(const CDialog& window, int id)
{
    const QWidget* control = window.GetDlgItem(id);
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    return control ? control->property("text").toString() : QString();
}

QStringList ListLines(const CDialog& window, int id)
{
    QStringList lines;
    if (const auto* list = qobject_cast<const QListWidget*>(window.GetDlgItem(id))) {
        for (int row = 0; row < list->count(); ++row)
            lines << list->item(row)->text();
    }
    return lines;
}

bool TextFitsLabel(const StaticLabel& label)
{
    const QFontMetrics metrics(label.font());
    const QRect area = label.contentsRect();
    QRect used = metrics.boundingRect(area, label.textFlags(), label.text());
    if (label.text().endsWith(u'\n'))
        used.setBottom(used.bottom() - metrics.lineSpacing());
    return area.contains(used);
}

QList<const StaticLabel*> VisibleTexts(const CDialog& window)
{
    QList<const StaticLabel*> shown;
    // findChildren<StaticLabel*> alone would take any QLabel for one if
    // StaticLabel lost its Q_OBJECT; qobject_cast refuses to compile then.
    for (const QLabel* widget : window.window()->findChildren<const QLabel*>()) {
        const auto* label = qobject_cast<const StaticLabel*>(widget);
        if (label && label->isVisibleTo(window.window()))
            shown.append(label);
    }
    return shown;
}
