#include "dialogs/dialog_controls.h"

#include "dialogs/dialog_units.h"
#include "dialogs/gdi.h"
#include "dialogs/list_accessible.h"
#include "resources/resources.h"

#include <QFontDatabase>
#include <QFontInfo>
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
#include <cmath>
#include <utility>

namespace {

constexpr int kIconSize = 32;

QString TextOf(const ControlTemplate& control)
{
    return QString::fromUtf8(control.text);
}

// Fills the four one-pixel edges just inside box. At a fractional scale
// (1.5) a one-pixel line lies across device pixels, and a line drawn there
// may fall outside the device pixels the widget's clip keeps; each edge is
// therefore widened to whole device pixels, so that at least one of them is
// inside the clip, whichever way its boundary was rounded.
void FillFrame(QPainter& painter, const QRect& box, const QColor& colour)
{
    const qreal scale = painter.device()->devicePixelRatioF();
    const QPointF origin = painter.deviceTransform().map(QPointF(0, 0));
    // Whole device pixels from `from` to `to`, in the painter's coordinates.
    auto span = [scale](qreal from, qreal to, qreal offset) {
        const qreal first = std::floor(offset + from * scale);
        const qreal last = std::ceil(offset + to * scale);
        return std::pair{(first - offset) / scale, (last - first) / scale};
    };
    const auto [left, leftWidth] = span(box.left(), box.left() + 1, origin.x());
    const auto [right, rightWidth] = span(box.right(), box.right() + 1, origin.x());
    const auto [top, topHeight] = span(box.top(), box.top() + 1, origin.y());
    const auto [bottom, bottomHeight] = span(box.bottom(), box.bottom() + 1, origin.y());
    const qreal width = right + rightWidth - left;
    const qreal height = bottom + bottomHeight - top;
    painter.fillRect(QRectF(left, top, width, topHeight), colour);
    painter.fillRect(QRectF(left, bottom, width, bottomHeight), colour);
    painter.fillRect(QRectF(left, top, leftWidth, height), colour);
    painter.fillRect(QRectF(right, top, rightWidth, height), colour);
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
        const PaintedFont& font = paintedFor(option.font);
        painter->setFont(font.font);
        const QStaticText& line = laidOut(index.data().toString(), font.font);
        const qreal top = option.rect.top() + (option.rect.height() - line.size().height()) / 2;
        const QPointF start(option.rect.left() + kLineIndent, top);
        painter->drawStaticText(start, line);
        if (font.overstrike)
            painter->drawStaticText(start + QPointF(1, 0), line);
        if ((option.state & QStyle::State_HasFocus) && option.widget) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            option.widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter,
                                                  option.widget);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics metrics(paintedFor(option.font).font);
        return {kLineIndent + metrics.horizontalAdvance(index.data().toString()), metrics.height()};
    }

private:
    const PaintedFont& paintedFor(const QFont& font) const
    {
        if (font != paintedFrom_) {
            paintedFrom_ = font;
            painted_ = PaintedFontFor(font);
        }
        return painted_;
    }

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
    mutable QFont paintedFrom_;
    mutable PaintedFont painted_;
};

// A control that Tab does not stop on still takes the focus when clicked.
Qt::FocusPolicy FocusFor(unsigned style)
{
    return (style & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

// A list of lines to read, never to write in. No control of the windows
// takes text, so none takes an input method: a Japanese one switched to
// kana would otherwise compose the game's keys (digits, S, T, Enter,
// Escape) into text and show its candidate window. Buttons and labels
// never take one; a list view does while its current line is editable,
// which this one says it never is, whatever its lines.
//
// It also shows that it has the keyboard focus even when no line does: with
// no current line (an empty list), the focus rectangle goes where the first
// line is, as a classic list box draws its caret.
class ListBox : public QListWidget {
public:
    using QListWidget::QListWidget;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        if (query == Qt::ImEnabled)
            return false;
        return QListWidget::inputMethodQuery(query);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QListWidget::paintEvent(event);
        if (!hasFocus() || currentIndex().isValid())
            return;
        QPainter painter(viewport());
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        const int lineHeight = QFontMetrics(PaintedFontFor(font()).font).height();
        focus.rect = QRect(0, 0, viewport()->width(), lineHeight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }

    // Qt repaints only the current line when the focus comes or goes.
    void focusInEvent(QFocusEvent* event) override
    {
        QListWidget::focusInEvent(event);
        viewport()->update();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QListWidget::focusOutEvent(event);
        viewport()->update();
    }
};

QWidget* CreateListBox(unsigned style, QWidget* parent)
{
    InstallListAccessibility();
    auto* list = new ListBox(parent);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setItemDelegate(new PlainLinePainter(list));
    list->setTextElideMode(Qt::ElideNone);
    list->setFocusPolicy(FocusFor(style));
    if (!(style & kBorder))
        list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy((style & kVerticalScroll) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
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
        return CreateListBox(control.style, parent);
    case ControlKind::Icon:
        return CreateIcon(control, parent);
    }
    return nullptr;
}

}  // namespace

PaintedFont PaintedFontFor(const QFont& requested)
{
    // The weights classic GDI shows as bold.
    if (requested.weight() < QFont::DemiBold)
        return {requested, false};
    // A family the font database has by name, as the windows name theirs, is
    // looked up as named; another name takes a font engine to resolve, made
    // for this size and weight and then drawn with by nothing.
    QString family = requested.family();
    QStringList styles = QFontDatabase::styles(family);
    if (styles.isEmpty()) {
        family = QFontInfo(requested).family();
        styles = QFontDatabase::styles(family);
    }
    int heaviestFace = QFont::Normal;
    for (const QString& style : styles)
        heaviestFace = std::max(heaviestFace, QFontDatabase::weight(family, style));
    if (heaviestFace >= QFont::DemiBold)
        return {requested, false};
    QFont face = requested;
    face.setWeight(QFont::Weight(heaviestFace));
    face.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return {face, true};
}

StaticLabel::StaticLabel(const QString& text, unsigned style, QWidget* parent)
    : QLabel(text, parent), style_(style), painted_(PaintedFontFor(font()))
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

void StaticLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        painted_ = PaintedFontFor(font());
    QLabel::changeEvent(event);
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
    painter.setFont(painted_.font);
    painter.drawText(contentsRect(), textFlags(), text());
    if (painted_.overstrike) {
        // The second pass adds ink only; an opaque background is already laid.
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.drawText(contentsRect().translated(1, 0), textFlags(), text());
    }
}

DialogButton::DialogButton(const QString& text, unsigned style, QWidget* parent)
    : QPushButton(text, parent)
{
    // The dialog decides what Enter presses; Qt must not press buttons itself.
    setAutoDefault(false);
    setDefault(style & kDefaultButton);
    setFlat(style & kFlat);
    setFocusPolicy(FocusFor(style));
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
    painter.fillRect(rect(), palette().button());
    if (option.state & (QStyle::State_Sunken | QStyle::State_On))
        FillFrame(painter, rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Dark));
    FillFrame(painter, rect(), palette().color(QPalette::Shadow));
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
