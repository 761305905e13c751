// The record's folder: made where it is missing, private, and used by its
// descriptor, never entered; a folder others may write to is made private
// or refused; when it cannot be used, the store is told why and no
// NumApp.dat is made anywhere.
#include "record/record_folder.h"
#include "record/record_store.h"
#include "tests/support/privileged.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the permission bits along with set-user-id, set-group-id and sticky, or 0 when stat fails,
// so a missing folder can't match an expected mode such as 0700.
mode_t ModeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every name under `dir`, for telling what a step left behind.
QStringList Contents(const QString& dir)
{
    QStringList names;
    // Hidden and system entries are listed too, so a stray dot file or dangling link also shows up
    // as something left behind.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    // The iterator promises no order; sorting lets two listings of the same tree compare equal.
    names.sort();
    return names;
}

}  // namespace

class RecordFolderTest : public ScratchDirTest {
    Q_OBJECT

private slots:
    void missingFoldersAreMadePrivateAndUsed_data();
    void missingFoldersAreMadePrivateAndUsed();
    void existingFolderIsUsedAsItIs();
    void folderOthersMayWriteTo_data();
    void folderOthersMayWriteTo();
    void folderThatCannotBeMadeKeepsTheRecordInMemory_data();
    void folderThatCannotBeMadeKeepsTheRecordInMemory();
};

// The name is taken as it is, whatever it holds: no shell ever reads it.
void RecordFolderTest::missingFoldersAreMadePrivateAndUsed_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("three levels") << "share/numapp/deeper";
    QTest::newRow("trailing slash") << "share/numapp/";
    QTest::newRow("doubled slash") << "share//numapp";
    QTest::newRow("spaces and quotes") << "my \"data\" 'here'/numapp";
    QTest::newRow("command substitution") << "$(touch canary)/`touch canary`/numapp";
    QTest::newRow("newline") << "line\none/numapp\n";
}

void RecordFolderTest::missingFoldersAreMadePrivateAndUsed()
{
    QFETCH(QString, name);
    const mode_t previousMask = ::umask(022);
    const QString folder = scratchPath() + '/' + name;
    RecordStore record;
    const bool entered = UseRecordFolder(QFile::encodeName(folder).toStdString(), record);
    ::umask(previousMask);

    QVERIFY(entered);
    QCOMPARE(QDir::currentPath(), scratchPath());
    // Every folder made on the way is the user's alone.
    for (QDir made(folder); made.absolutePath() != QDir(scratchPath()).absolutePath(); made.cdUp())
        QCOMPARE(ModeOf(made.absolutePath()), mode_t{0700});
    record.OpenRecord();
    QVERIFY(record.persistent());
    QVERIFY(QFile::exists(folder + "/NumApp.dat"));
    QVERIFY(!QFile::exists(scratchPath() + "/canary"));
}

void RecordFolderTest::existingFolderIsUsedAsItIs()
{
    QVERIFY(QDir().mkpath("data/numapp"));
    QVERIFY(QFile::setPermissions("data/numapp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                     | QFile::ExeOther));
    RecordStore record;
    QVERIFY(UseRecordFolder("data/numapp", record));
    QCOMPARE(ModeOf("data/numapp"), mode_t{0755});
    record.OpenRecord();
    QVERIFY(record.persistent());
    QVERIFY(QFile::exists("data/numapp/NumApp.dat"));
    // A folder named relative to the working directory is shown by its
    // absolute path.
    QCOMPARE(QString::fromStdString(record.path()), scratchPath() + "/data/numapp/NumApp.dat");
}

// Whoever may write to the record's folder may plant files there: the
// user's own such folder is made private, another user's is refused.
void RecordFolderTest::folderOthersMayWriteTo_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<bool>("used");
    QTest::newRow("ours, everyone writes") << 0777 << true << true;
    QTest::newRow("ours, the group writes") << 0770 << true << true;
    QTest::newRow("ours, sticky and everyone writes") << 01777 << true << true;
    // Given away as root, or through sudo for that one step.
    QTest::newRow("another's, everyone writes") << 0777 << false << false;
    QTest::newRow("another's, sticky and everyone writes") << 01777 << false << false;
    QTest::newRow("another's, the group writes") << 0775 << false << false;
}

void RecordFolderTest::folderOthersMayWriteTo()
{
    QFETCH(int, mode);
    QFETCH(bool, ours);
    QFETCH(bool, used);
    QVERIFY(QDir().mkpath("data/numapp"));
    const QByteArray folder = QFile::encodeName(scratchPath() + "/data/numapp");
    if (ours)
        QCOMPARE(::chmod(folder.constData(), static_cast<mode_t>(mode)), 0);
    else
        QVERIFY(GiveToAnotherUser(QFile::decodeName(folder), static_cast<mode_t>(mode)));

    RecordStore record;
    QCOMPARE(UseRecordFolder(folder.toStdString(), record), used);
    record.OpenRecord();
    QCOMPARE(record.persistent(), used);
    QCOMPARE(QFile::exists("data/numapp/NumApp.dat"), used);
    QCOMPARE(QDir::currentPath(), scratchPath());
    if (used) {
        QCOMPARE(ModeOf("data/numapp"), mode_t{0700});
    } else {
        QCOMPARE(ModeOf("data/numapp"), static_cast<mode_t>(mode));
        QCOMPARE(record.failure().kind, RecordFailure::Kind::SharedFolder);
        QCOMPARE(record.path(), folder.toStdString() + "/NumApp.dat");
    }
}

void RecordFolderTest::folderThatCannotBeMadeKeepsTheRecordInMemory_data()
{
    QTest::addColumn<QString>("name");  // under the scratch folder; "" for no name at all
    QTest::addColumn<int>("error");

    QTest::newRow("a file in its place") << "plain" << ENOTDIR;
    QTest::newRow("a file on the way") << "plain/numapp" << ENOTDIR;
    QTest::newRow("a name too long") << QString(300, u'x') + "/numapp" << ENAMETOOLONG;
    QTest::newRow("no name") << "" << ENOENT;
    // Root may write to a folder whatever its mode, so this row would not fail with EACCES there.
    if (::geteuid() != 0)
        QTest::newRow("a folder not ours to write") << "locked/numapp" << EACCES;
}

void RecordFolderTest::folderThatCannotBeMadeKeepsTheRecordInMemory()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QFile plain("plain");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir().mkdir("locked"));
    QVERIFY(QFile::setPermissions("locked", QFile::ReadOwner | QFile::ExeOwner));
    const QStringList before = Contents(scratchPath());

    const std::string folder = name.isEmpty() ? "" : QFile::encodeName(scratchPath() + '/' + name).toStdString();
    RecordStore record;
    QVERIFY(!UseRecordFolder(folder, record));
    QCOMPARE(QDir::currentPath(), scratchPath());
    record.OpenRecord();
    QVERIFY(!record.persistent());
    QCOMPARE(record.failure().kind, RecordFailure::Kind::CannotOpen);
    QCOMPARE(record.failure().error, error);
    QCOMPARE(record.path(), folder + "/NumApp.dat");
    QCOMPARE(Contents(scratchPath()), before);
    QVERIFY(QFile::setPermissions("locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

NUMAPP_TEST_MAIN(QCoreApplication, RecordFolderTest)

#include "record_folder_test.moc"
