// The record's folder: made where it is missing, private, and entered; when
// it cannot be, the store is told why and no NumApp.dat is made anywhere.
#include "record/record_folder.h"
#include "record/record_store.h"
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

mode_t ModeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every name under `dir`, for telling what a step left behind.
QStringList Contents(const QString& dir)
{
    QStringList names;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    names.sort();
    return names;
}

}  // namespace

class RecordFolderTest : public ScratchDirTest {
    Q_OBJECT

private slots:
    void missingFoldersAreMadePrivateAndEntered_data();
    void missingFoldersAreMadePrivateAndEntered();
    void existingFolderIsUsedAsItIs();
    void folderThatCannotBeMadeKeepsTheRecordInMemory_data();
    void folderThatCannotBeMadeKeepsTheRecordInMemory();
};

// The name is taken as it is, whatever it holds: no shell ever reads it.
void RecordFolderTest::missingFoldersAreMadePrivateAndEntered_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("three levels") << "share/numapp/deeper";
    QTest::newRow("trailing slash") << "share/numapp/";
    QTest::newRow("doubled slash") << "share//numapp";
    QTest::newRow("spaces and quotes") << "my \"data\" 'here'/numapp";
    QTest::newRow("command substitution") << "$(touch canary)/`touch canary`/numapp";
    QTest::newRow("newline") << "line\none/numapp\n";
}

void RecordFolderTest::missingFoldersAreMadePrivateAndEntered()
{
    QFETCH(QString, name);
    const mode_t previousMask = ::umask(022);
    const QString folder = scratchPath() + '/' + name;
    RecordStore record;
    const bool entered = EnterRecordFolder(QFile::encodeName(folder).toStdString(), record);
    ::umask(previousMask);

    QVERIFY(entered);
    QCOMPARE(QDir::current().canonicalPath(), QDir(folder).canonicalPath());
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
    QVERIFY(EnterRecordFolder(QFile::encodeName(scratchPath() + "/data/numapp").toStdString(), record));
    QCOMPARE(ModeOf("."), mode_t{0755});
}

void RecordFolderTest::folderThatCannotBeMadeKeepsTheRecordInMemory_data()
{
    QTest::addColumn<QString>("name");  // under the scratch folder; "" for no name at all
    QTest::addColumn<int>("error");

    QTest::newRow("a file in its place") << "plain" << ENOTDIR;
    QTest::newRow("a file on the way") << "plain/numapp" << ENOTDIR;
    QTest::newRow("a name too long") << QString(300, u'x') + "/numapp" << ENAMETOOLONG;
    QTest::newRow("no name") << "" << ENOENT;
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
    QVERIFY(!EnterRecordFolder(folder, record));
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
