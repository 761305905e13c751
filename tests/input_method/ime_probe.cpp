// A text field that takes input methods, as any text field of the desktop
// does: the window's title is "ime_probe:" and the text the field holds, so
// a test reads from outside what the input method wrote into it.
#include <QApplication>
#include <QLineEdit>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLineEdit field;
    const QString title = QStringLiteral("ime_probe:");
    field.setWindowTitle(title);
    QObject::connect(&field, &QLineEdit::textChanged, [&](const QString& text) { field.setWindowTitle(title + text); });
    field.resize(300, 40);
    field.show();
    return application.exec();
}
