#include "dialog_controls.h"

#include "dialog_units.h"
#include "gdi.h"
#include "resources.h"

#include <QFontMetrics>
#include <QAbstractItemDelegate>
#include <QGroupBox>
#include <QHash>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace {

constexpr int kIconSize = 32;

QString TextOf(const ControlTemplate& control)
{
    return QString::fromUtf8(control.text);
}

// Some glyphs of the IPA fonts (the voicing mark of ブ) rise above the font's
// ascent, so a line drawn from the top of its box loses their top rows. Such
// a line moves down by as much as its ink lets it without leaving the box.
int InkShift(const QRect& box, const QFontMetrics& metrics, const QString& line)
{
    const QRect ink = metrics.tightBoundingRect(line);  // relative to the baseline
    const int overshoot = -ink.top() - metrics.ascent();
    const int room = box.height() - (metrics.ascent() + ink.bottom() + 1);
    return std::max(0, std::min(overshoot, room));
}

void LetPressesThrough(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
}

// A list box line is one line of plain text. Qt's standard item painter lays
// out icons, check marks and decorations for every visible line at every
// repaint, which made appending a line cost most of a try; one drawText per
// line is all a list of plain lines needs.
class PlainLinePainter : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.highlight());
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        const QStaticText& line = laidOut(index.data().toString(), option.font);
        const qreal top = option.rect.top() + (option.rect.height() - line.size().height()) / 2;
        painter->drawStaticText(QPointF(option.rect.left() + kLineIndent, top), line);
        if ((option.state & QStyle::State_HasFocus) && option.widget) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            option.widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter,
                                                  option.widget);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics metrics(option.font);
        return {kLineIndent + metrics.horizontalAdvance(index.data().toString()), metrics.height()};
    }

private:
    // Every repaint draws all visible lines again; each is shaped only once.
    const QStaticText& laidOut(const QString& text, const QFont& font) const
    {
        if (font != cacheFont_ || cache_.size() >= kCacheLimit) {
            cache_.clear();
            cacheFont_ = font;
        }
        auto line = cache_.find(text);
        if (line == cache_.end()) {
            QStaticText prepared(text);
            prepared.setTextFormat(Qt::PlainText);
            prepared.prepare(QTransform(), font);
            line = cache_.insert(text, prepared);
        }
        return *line;
    }

    static constexpr int kLineIndent = 2;
    static constexpr qsizetype kCacheLimit = 256;
    mutable QHash<QString, QStaticText> cache_;
    mutable QFont cacheFont_;
};

QWidget* CreateListBox(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setItemDelegate(new PlainLinePainter(list));
    list->setTextElideMode(Qt::ElideNone);
    // The one list of the templates is a tab stop with a border and a
    // vertical scroll bar.
    list->setFocusPolicy(Qt::StrongFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return list;
}

QWidget* CreateIcon(const ControlTemplate& control, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setPixmap(IconFromResource(QString::fromUtf8(control.text).toInt()).pixmap(kIconSize));
    LetPressesThrough(icon);
    return icon;
}

QWidget* CreateWidget(const ControlTemplate& control, QWidget* parent)
{
    switch (control.kind) {
    case ControlKind::PushButton:
        return new DialogButton(TextOf(control), control.style, parent);
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(TextOf(control), parent);
        LetPressesThrough(group);
        return group;
    }
    case ControlKind::Label:
        return new StaticLabel(TextOf(control), control.style, parent);
    case ControlKind::ListBox:
        return CreateListBox(parent);
    case ControlKind::Icon:
        return CreateIcon(control, parent);
    }
    return nullptr;
}

}  // namespace

StaticLabel::StaticLabel(const QString& text, unsigned style, QWidget* parent)
    : QLabel(text, parent), style_(style)
{
    setTextFormat(Qt::PlainText);
    if (style & kSunken)
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LetPressesThrough(this);
}

int StaticLabel::textFlags() const
{
    int flags = Qt::AlignTop | ((style_ & kCentered) ? Qt::AlignHCenter : Qt::AlignLeft);
    if (style_ & kWordWrap)
        flags |= Qt::TextWordWrap;
    if (!(style_ & kNoPrefix))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

// Measuring the ink shapes the text, so the shift is kept until the text,
// the font or the box changes.
QRect StaticLabel::inkInside(const QRect& box, const QFontMetrics& metrics)
{
    const InkKey key{text(), font(), box.size()};
    if (key != inkKey_) {
        inkKey_ = key;
        inkShift_ = InkShift(box, metrics, key.text);
    }
    return box.translated(0, inkShift_);
}

void StaticLabel::paintEvent(QPaintEvent*)
{
    CtlColor colour;
    if (colourRequest_)
        colourRequest_(colour);

    QPainter painter(this);
    if (colour.background)
        painter.fillRect(contentsRect(), *colour.background);
    drawFrame(&painter);

    painter.setPen(colour.textColor.value_or(palette().color(QPalette::WindowText)));
    if (!colour.transparent) {
        // An opaque text background is the face colour, as if unpainted.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(palette().window());
    }
    painter.setFont(font());
    QRect box = contentsRect();
    if (!(style_ & kWordWrap) && !text().contains(QLatin1Char('\n')))
        box = inkInside(box, painter.fontMetrics());
    painter.drawText(box, textFlags(), text());
}

DialogButton::DialogButton(const QString& text, unsigned style, QWidget* parent)
    : QPushButton(text, parent)
{
    // The dialog decides what Enter presses; Qt must not press buttons itself.
    setAutoDefault(false);
    setDefault(style & kDefaultButton);
    setFlat(style & kFlat);
    // Every button of the templates is a tab stop.
    setFocusPolicy(Qt::StrongFocus);
}

// A greyed button is no control the pointer can use: its presses go on to
// the window below, as presses on the window's bare surface. Qt's buttons
// would swallow them.
bool DialogButton::event(QEvent* event)
{
    if (!isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return QWidget::event(event);  // not handled: Qt passes it to the parent
        default:
            break;
        }
    }
    return QPushButton::event(event);
}

// An enabled button takes every press on it: Qt would hand the right button
// on to the window, which would take it for a press on its bare surface.
void DialogButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QPushButton::mousePressEvent(event);
    else
        event->accept();
}

void DialogButton::paintEvent(QPaintEvent* event)
{
    if (!isFlat()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(frame);
    if (option.state & (QStyle::State_Sunken | QStyle::State_On)) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(frame.adjusted(1, 1, -1, -1));
    }
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

QWidget* CreateControl(const ControlTemplate& control, const DialogUnits& units, QWidget* parent)
{
    QWidget* widget = CreateWidget(control, parent);
    if (!widget)
        return nullptr;
    QRect place = units.ToPixels(control.x, control.y, control.cx, control.cy);
    // An icon keeps the size of its picture, whatever the template says.
    if (control.kind == ControlKind::Icon)
        place.setSize({kIconSize, kIconSize});
    widget->setGeometry(place);
    if (control.style & kHidden)
        widget->hide();
    return widget;
}
