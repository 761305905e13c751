// The start-up and memory floor the game is measured against: the least a
// Qt Widgets program needs to put one Japanese line in a dialog on screen.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("数あてゲーム"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("数あてゲーム"), &dialog);
    label->setFont(QFont(QStringLiteral("IPAPGothic"), 9));
    layout->addWidget(label);

    dialog.show();
    return app.exec();
}
