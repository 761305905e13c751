#include "start_up.h"

#include "gdi.h"
#include "win_app.h"

#include <QFontDatabase>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool IsSet(const char* value)
{
    return value && *value;
}

std::string Quoted(const char* value)
{
    return '"' + std::string(value) + '"';
}

// While the application object is being constructed the only fatal error
// the toolkit raises is that no platform (no display) could be initialised.
void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const std::string line = NoDisplayLine(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                               std::getenv("QT_QPA_PLATFORM"))
                                 + '\n';
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // Not exit(): the toolkit is half constructed and must not be torn down.
        std::_Exit(1);
    }
    if (context.category && std::string_view(context.category).starts_with("qt.qpa"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

DisplayFailureGuard::DisplayFailureGuard() : previous_(qInstallMessageHandler(StartUpMessageHandler)) {}

DisplayFailureGuard::~DisplayFailureGuard()
{
    qInstallMessageHandler(previous_);
}

std::string NoDisplayLine(const char* display, const char* waylandDisplay, const char* platform)
{
    std::string tried;
    if (IsSet(display))
        tried = "the graphical display " + Quoted(display);
    else if (IsSet(waylandDisplay))
        tried = "the Wayland display " + Quoted(waylandDisplay);
    else
        tried = "a graphical display (DISPLAY is not set)";
    if (IsSet(platform))
        tried += " through the Qt platform " + Quoted(platform);
    return "numapp: cannot open " + tried + "; 数当てゲーム needs a graphical desktop to run";
}

QStringList MissingJapaneseFonts()
{
    QStringList missing;
    for (const char* family : {kGothicFamily, kProportionalGothicFamily}) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
            missing << QString::fromLatin1(family);
    }
    return missing;
}

int RefuseWithoutFonts(const QStringList& missing, std::ostream& err)
{
    // In English and Latin letters only: the Japanese glyphs are what is
    // missing, so Japanese text here would show as empty boxes.
    const QStringList lines = {
        QStringLiteral("NumApp needs the Japanese IPA Gothic fonts (missing: %1).").arg(missing.join(u", ")),
        QStringLiteral("Install the package fonts-ipafont-gothic and start NumApp again:"),
        QStringLiteral("sudo apt install fonts-ipafont-gothic"),
    };
    err << "numapp: " << lines.join(u' ').toStdString() << std::endl;
    AfxMessageBox(lines.join(u'\n'), MessageIcon::Exclamation, MessageButtons::Ok);
    return 1;
}
