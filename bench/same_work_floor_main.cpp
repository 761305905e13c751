// The same-work floor the game is measured against: a plain Qt dialog that
// shows what the game window shows, without the game, its dialog layer or
// its record. The game window's size, its kinds and number of controls at
// their places (18 flat push buttons, 2 group boxes, 5 sunken labels, 1
// list box, read from the game's template), its two IPA faces at the sizes
// the game draws with, and the game's bevelled style.
#include "resources/control_ids.h"
#include "resources/resources.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The dialog font's base units (IPAPGothic at 9 points, 96 pixels per inch),
// as the game's dialog layer finds them: 223 × 189 units are 390 × 307 pixels.
constexpr int kBaseX = 7;
constexpr int kBaseY = 13;

QRect Pixels(const ControlTemplate& control)
{
    return QRect(control.x * kBaseX / 4, control.y * kBaseY / 8, control.cx * kBaseX / 4,
                 control.cy * kBaseY / 8);
}

// The game's large faces: the result box, the digit boxes and the history.
QFont Gothic(int pixels, QFont::Weight weight)
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QWidget* Make(const ControlTemplate& control, QDialog& dialog)
{
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, &dialog);
        button->setFlat(true);
        return button;
    }
    case ControlKind::GroupBox: return new QGroupBox(text, &dialog);
    case ControlKind::ListBox: {
        auto* list = new QListWidget(&dialog);
        list->setFont(Gothic(18, QFont::Bold));
        return list;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(control.id == IDC_RESULT ? QStringLiteral("? ? ? ?") : QStringLiteral("0"), &dialog);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(Gothic(control.id == IDC_RESULT ? 50 : 45, QFont::Black));
        return label;
    }
    case ControlKind::Icon: break;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
        app.setStyle(style);
        app.setPalette(style->standardPalette());
    }

    const DialogTemplate& game = *FindDialogTemplate(IDD_GAME);
    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8(game.caption));
    dialog.setFont(QFont(QStringLiteral("IPAPGothic"), 9));
    dialog.setFixedSize(game.cx * kBaseX / 4, game.cy * kBaseY / 8);
    for (const ControlTemplate& control : game.controls) {
        if (QWidget* widget = Make(control, dialog))
            widget->setGeometry(Pixels(control));
    }

    dialog.show();
    return app.exec();
}
