#include "dialogs/list_accessible.h"

#include <QAccessibleWidget>
#include <QListWidget>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One line of a list, known by its row: a list here only ever grows at its
// end or is emptied, so a row always names the same line while it exists.
class ListLineAccessible : public QAccessibleInterface {
public:
    ListLineAccessible(QListWidget* list, int row) : list_(list), row_(row) {}

    bool isValid() const override { return list_ && row_ < list_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        const QListWidgetItem* line = list_->item(row_);
        const QString spoken = line->data(Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? line->text() : spoken;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = list_->visualItemRect(list_->item(row_));
        return QRect(list_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    // The keyboard is on a line only while its list has the focus.
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QListWidgetItem* line = list_->item(row_);
        state.selectable = true;
        state.focusable = true;
        state.selected = line->isSelected();
        state.focused = list_->hasFocus() && list_->currentRow() == row_;
        state.invisible = !list_->viewport()->rect().intersects(list_->visualItemRect(line));
        return state;
    }

private:
    QPointer<QListWidget> list_;
    int row_;
};

// The list: a widget with its lines as its only children (not its viewport
// or scroll bars, which say nothing a player needs).
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}

    ~ListAccessible() override
    {
        for (QAccessible::Id line : lines_)
            QAccessible::deleteAccessibleInterface(line);
    }

    int childCount() const override { return list()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        while (static_cast<int>(lines_.size()) <= index) {
            auto line = std::make_unique<ListLineAccessible>(list(), static_cast<int>(lines_.size()));
            lines_.push_back(QAccessible::registerAccessibleInterface(line.release()));  // Qt's to delete
        }
        return QAccessible::accessibleInterface(lines_[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto found = std::find_if(lines_.begin(), lines_.end(), [child](QAccessible::Id line) {
            return QAccessible::accessibleInterface(line) == child;
        });
        const int index = static_cast<int>(found - lines_.begin());
        return found != lines_.end() && index < list()->count() ? index : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QListWidgetItem* line = list()->itemAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return line ? child(list()->row(line)) : nullptr;
    }

private:
    QListWidget* list() const { return static_cast<QListWidget*>(widget()); }

    // The lines' interfaces, by row, made when first asked for.
    mutable std::vector<QAccessible::Id> lines_;
};

QAccessibleInterface* ListAccessibleFor(const QString& className, QObject* object)
{
    auto* list = qobject_cast<QListWidget*>(object);
    if (className != QLatin1String("QListWidget") || !list)
        return nullptr;
    return std::make_unique<ListAccessible>(list).release();  // Qt's cache owns it
}

}  // namespace

void InstallListAccessibility()
{
    // Qt asks the factories installed last first, and keeps each one once.
    QAccessible::installFactory(ListAccessibleFor);
}
