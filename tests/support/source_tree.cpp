/*
 * Takes the version out of the changelog's first line with a regular expression.
 */
#include "tests/support/source_tree.h"

#include <QFile>
#include <QRegularExpression>

QString ChangelogVersion()
{
    QFile changelog(QStringLiteral(NUMAPP_SOURCE_DIR "/debian/changelog"));
    if (!changelog.open(QIODevice::ReadOnly))
        return {};
    const QString firstLine = QString::fromUtf8(changelog.readLine());
    // A line such as "numapp (1.0) unstable; urgency=low" gives 1.0.
    static const QRegularExpression entry(QStringLiteral(R"(^numapp \(([^)]+)\) )"));
    return entry.match(firstLine).captured(1);
}
