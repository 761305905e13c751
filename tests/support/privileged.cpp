/*
 * Takes each privileged step directly when the effective user is root and through a sudo command
 * otherwise. Both ways use the same numeric ids and report success as a bool. SmallTmpfs remembers
 * whether its mount succeeded, and its destructor undoes only a mount that did.
 */
#include "tests/support/privileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs a command as root through sudo, never asking for a password.
bool AsRoot(const QString& program, QStringList arguments)
{
    arguments.prepend(program);
    arguments.prepend(QStringLiteral("-n"));
    // execute() returns a negative number when sudo cannot start or crashes, so only exit status 0
    // counts as success.
    return QProcess::execute(QStringLiteral("sudo"), arguments) == 0;
}

bool Root() { return ::geteuid() == 0; }

}  // namespace

uid_t AnotherUser()
{
    constexpr uid_t kSomeone = 54321;
    return ::geteuid() == kSomeone ? kSomeone + 1 : kSomeone;
}

bool GiveToAnotherUser(const QString& path, std::optional<mode_t> mode)
{
    const uid_t other = AnotherUser();
    const QByteArray name = QFile::encodeName(path);
    if (Root()) {
        return ::chown(name.constData(), other, other) == 0 && (!mode || ::chmod(name.constData(), *mode) == 0);
    }
    const QString absolute = QDir(path).absolutePath();
    // For user 54321 and mode 0600 the arguments are 54321:54321 and 600, the mode in octal as
    // chmod reads it.
    return AsRoot(QStringLiteral("chown"), {QStringLiteral("%1:%1").arg(other), absolute})
           && (!mode || AsRoot(QStringLiteral("chmod"), {QString::number(*mode, 8), absolute}));
}

SmallTmpfs::SmallTmpfs(const QString& path) : path_(QDir(path).absolutePath())
{
    if (!QDir().mkpath(path_))
        return;
    const QString options =
        QStringLiteral("size=4k,mode=0700,uid=%1,gid=%2").arg(::geteuid()).arg(::getegid());
    if (Root()) {
        mounted_ = ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.toLatin1().constData()) == 0;
    } else {
        mounted_ = AsRoot(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                    QStringLiteral("-o"), QStringLiteral("nosuid,nodev,") + options,
                                                    QStringLiteral("tmpfs"), path_});
    }
}

SmallTmpfs::~SmallTmpfs()
{
    if (!mounted_)
        return;
    // Detached lazily, so that the unmount can succeed even while something still uses the
    // directory.
    if (Root())
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    else
        AsRoot(QStringLiteral("umount"), {QStringLiteral("-l"), path_});
}
