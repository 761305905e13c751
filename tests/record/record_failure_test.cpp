// The record in a hostile or unlucky environment: the file cut short,
// deleted, replaced, hard-linked or given away under a running store, a
// name replaced between the check and the write, a file size limit, and
// counters at the end of their range. The store must never crash, never
// write into a file that is no longer the record, and never lose a count
// without saying so.
#include "record/record_store.h"
#include "child_process.h"
#include "record/file_descriptor.h"
#include "tests/support/privileged.h"
#include "tests/support/record_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Kind = RecordFailure::Kind;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Every byte an open descriptor reaches, whatever name the file has now.
QByteArray DescriptorBytes(int fd)
{
    QByteArray bytes;
    char buffer[64];
    ssize_t count = 0;
    while ((count = ::pread(fd, buffer, sizeof buffer, bytes.size())) > 0) {
        bytes.append(buffer, count);
    }
    return bytes;
}


// What another program does to NumApp.dat while the game runs.
bool Damage(const QString& action)
{
    if (action == "truncate to 0") {
        return ::truncate(RecordStore::kFileName, 0) == 0;
    }
    if (action == "truncate to 10") {
        return ::truncate(RecordStore::kFileName, 10) == 0;
    }
    if (action == "delete") {
        return ::unlink(RecordStore::kFileName) == 0;
    }
    if (action == "replace") {
        return WriteFileBytes(EncodeRecord({7, 7, 7, 7, 7}), "new.dat") &&
               ::rename("new.dat", RecordStore::kFileName) == 0;
    }
    if (action == "replace by a symlink") {
        return ::rename(RecordStore::kFileName, "moved.dat") == 0 &&
               ::symlink("moved.dat", RecordStore::kFileName) == 0;
    }
    // The directory goes with the file: the store's directory is the
    // current one, so remove it by its path from above.
    if (action == "hard link") {
        return ::link(RecordStore::kFileName, "other.dat") == 0;
    }
    if (action == "give away") {
        return GiveToAnotherUser(RecordStore::kFileName);
    }
    return action == "delete the directory" && ::unlink(RecordStore::kFileName) == 0 &&
           QDir::current().rmdir(QDir::currentPath());
}

// The name NumApp.dat is given to another file the moment a write starts,
// after the store checked the name: the write goes into the file that lost
// its name.
ssize_t WriteAfterRenameOver(int fd, const void* bytes, size_t count, off_t offset)
{
    static bool renamed = false;
    if (!renamed) {
        renamed = true;
        if (!WriteFileBytes(EncodeRecord({7, 7, 7, 7, 7}), "new.dat") || ::rename("new.dat", RecordStore::kFileName) != 0)
            return -1;
    }
    return ::pwrite(fd, bytes, count, offset);
}

// Fails every write while set, so that counts wait in the store.
bool diskBroken = false;

ssize_t WriteWhileHealthy(int fd, const void* bytes, size_t count, off_t offset)
{
    if (diskBroken) {
        errno = EIO;
        return -1;
    }
    return ::pwrite(fd, bytes, count, offset);
}

}  // namespace

class RecordFailureTest : public ScratchDirTest {
    Q_OBJECT

protected:
    void initEach() override { diskBroken = false; }

private slots:
    void fileChangedUnderLiveStore_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Kind>("reason");
        QTest::addColumn<QByteArray>("nameAfter");  // what NumApp.dat then holds
        const QByteArray counted = EncodeRecord({1, 0, 6, 3, 24});
        QTest::newRow("truncated to 0") << "truncate to 0" << Kind::FileShrunk << QByteArray();
        QTest::newRow("truncated to 10") << "truncate to 10" << Kind::FileShrunk << counted.left(10);
        QTest::newRow("deleted") << "delete" << Kind::FileReplaced << QByteArray();
        QTest::newRow("replaced") << "replace" << Kind::FileReplaced << EncodeRecord({7, 7, 7, 7, 7});
        QTest::newRow("replaced by a symlink to it") << "replace by a symlink" << Kind::FileReplaced << counted;
        QTest::newRow("directory deleted") << "delete the directory" << Kind::FileReplaced << QByteArray();
        QTest::newRow("hard-linked") << "hard link" << Kind::HardLinked << counted;
        QTest::newRow("given to another user") << "give away" << Kind::OtherOwner << counted;
    }
    // The store opens, counts once, then loses its file. The next counts go
    // on in memory, are reported, counted as lost, and reach no file at all.
    void fileChangedUnderLiveStore()
    {
        QFETCH(QString, action);
        QFETCH(Kind, reason);
        QFETCH(QByteArray, nameAfter);
        QVERIFY(QDir().mkdir("game") && QDir::setCurrent("game"));
        const QString path = QDir::current().absoluteFilePath(RecordStore::kFileName);
        QVERIFY(WriteFileBytes(EncodeRecord({2, 1, 5, 3, 20})));

        RecordStore store;
        store.OpenRecord();
        store.BeginRun();
        store.CountWin(4);
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());
        const FileDescriptor opened(::open(RecordStore::kFileName, O_RDONLY | O_CLOEXEC));
        QVERIFY(opened.get() >= 0);

        QVERIFY2(Damage(action), qPrintable(action));
        const QByteArray openedAfterDamage = DescriptorBytes(opened.get());
        // Reading a file cut short shows the last record counted, not zeros.
        QCOMPARE(CountersOf(store), (RecordCounters{1, 0, 6, 3, 24}));

        store.CountWin(6);
        QVERIFY(!store.persistent());
        QCOMPARE(store.failure().kind, reason);
        QCOMPARE(store.waiting().rounds, 1);
        QCOMPARE(QString::fromStdString(store.path()), path);
        QCOMPARE(CountersOf(store), (RecordCounters{2, 0, 7, 3, 30}));
        store.CountLoss();
        QCOMPARE(CountersOf(store), (RecordCounters{2, 1, 7, 4, 30}));
        QCOMPARE(store.failure().kind, reason);
        // Both rounds since the loss are named as lost with the file, the
        // one that found it gone and the one after, also past the close.
        QCOMPARE(store.lost().rounds, 2);
        store.CloseRecord();
        QCOMPARE(store.lost().rounds, 2);
        QVERIFY(!store.lost().clear);

        QCOMPARE(DescriptorBytes(opened.get()), openedAfterDamage);
        QCOMPARE(ReadFileBytes(), nameAfter);
    }

    void lostFileCarriesOnFromTheNewestRecordSeen_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("replaced") << "replace";
        QTest::newRow("truncated to 10") << "truncate to 10";
    }
    // Another copy counts, this store shows those counts, then loses its
    // file. Its run goes on from the record it showed last, not from its
    // own last count, so the totals never step back.
    void lostFileCarriesOnFromTheNewestRecordSeen()
    {
        QFETCH(QString, action);
        QVERIFY(WriteFileBytes(EncodeRecord({0, 0, 3, 1, 9})));
        RecordStore mine;
        RecordStore other;
        mine.OpenRecord();
        other.OpenRecord();
        mine.BeginRun();
        other.CountWin(4);
        other.CountLoss();
        QCOMPARE(mine.Read().totalWins, 4);

        QVERIFY(Damage(action));
        mine.CountWin(2);
        QVERIFY(!mine.persistent());
        QCOMPARE(CountersOf(mine), (RecordCounters{2, 1, 5, 2, 15}));
    }

    // A file that was whole at the open and is short before the store's
    // first write was cut by another program, not a file still to grow.
    void cutBeforeTheFirstWrite()
    {
        QVERIFY(WriteFileBytes(EncodeRecord({1, 1, 3, 1, 9})));
        RecordStore store;
        store.OpenRecord();
        QCOMPARE(::truncate(RecordStore::kFileName, 0), 0);
        store.BeginRun();
        QVERIFY(!store.persistent());
        QCOMPARE(store.failure().kind, Kind::FileShrunk);
        QCOMPARE(ReadFileBytes(), QByteArray());
    }

    // Counts waiting for a broken disk are named with the file when it is
    // lost: they will never reach it.
    void waitingCountsGoWithTheFile()
    {
        QVERIFY(WriteFileBytes(EncodeRecord({0, 0, 3, 1, 9})));
        RecordStore store({.pwrite = WriteWhileHealthy});
        store.OpenRecord();
        store.Read();
        diskBroken = true;
        store.CountWin(2);
        store.CountLoss();
        QCOMPARE(store.waiting().rounds, 2);
        QVERIFY(store.persistent());

        QVERIFY(Damage("replace"));
        store.CountWin(5);
        QVERIFY(!store.persistent());
        QCOMPARE(store.failure().kind, Kind::FileReplaced);
        QCOMPARE(store.waiting().rounds, 3);
        QCOMPARE(CountersOf(store), (RecordCounters{2, 1, 5, 2, 16}));
        QCOMPARE(ReadFileBytes(), EncodeRecord({7, 7, 7, 7, 7}));
    }

    // Another file takes the name after the store checked it and before
    // its write: the count lands in the file that lost the name, so it is
    // reported lost, and the new file under the name is left alone.
    void nameTakenBetweenCheckAndWrite()
    {
        QVERIFY(WriteFileBytes(EncodeRecord({0, 0, 3, 1, 9})));
        RecordStore store({.pwrite = WriteAfterRenameOver});
        store.OpenRecord();
        const FileDescriptor opened(::open(RecordStore::kFileName, O_RDONLY | O_CLOEXEC));
        QVERIFY(opened.get() >= 0);
        store.CountWin(4);

        QVERIFY(!store.persistent());
        QCOMPARE(store.failure().kind, Kind::FileReplaced);
        QCOMPARE(store.waiting().rounds, 1);
        QCOMPARE(CountersOf(store), (RecordCounters{1, 0, 4, 1, 13}));
        QCOMPARE(DescriptorBytes(opened.get()), EncodeRecord({1, 0, 4, 1, 13}));
        QCOMPARE(ReadFileBytes(), EncodeRecord({7, 7, 7, 7, 7}));
    }

    // A file size limit refuses every write. The counts wait, reported, and
    // the file stays as it was. The limit is set in a child, so this process
    // keeps its own.
    void fileSizeLimitWhileCountingIsReported()
    {
        QVERIFY(WriteFileBytes(EncodeRecord({0, 0, 2, 1, 8})));
        ChildProcess child([] {
            ::signal(SIGXFSZ, SIG_IGN);
            RecordStore store;
            store.OpenRecord();
            store.Read();
            const rlimit limit{0, 0};
            if (!store.persistent() || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return 3;
            }
            store.CountWin(5);
            const RecordFailure& failure = store.failure();
            if (failure.kind != Kind::CannotWrite || failure.error != EFBIG || store.waiting().rounds != 1) {
                return 1;
            }
            store.CountLoss();
            return CountersOf(store) == (RecordCounters{1, 1, 3, 2, 13}) ? 0 : 2;
        });
        QVERIFY(child.started());
        QCOMPARE(child.Wait(), 0);
        QCOMPARE(ReadFileBytes(), EncodeRecord({0, 0, 2, 1, 8}));
    }

    void countersStopAtTheirLimit_data()
    {
        QTest::addColumn<RecordCounters>("before");
        QTest::addColumn<int>("tries");  // 0 counts a loss
        QTest::addColumn<RecordCounters>("after");
        QTest::newRow("run wins") << RecordCounters{kMax, 0, 4, 0, 10} << 3 << RecordCounters{kMax, 0, 5, 0, 13};
        QTest::newRow("total wins") << RecordCounters{0, 0, kMax, 0, 10} << 3 << RecordCounters{1, 0, kMax, 0, 13};
        QTest::newRow("try sum") << RecordCounters{0, 0, 4, 0, kMax - 2} << 5 << RecordCounters{1, 0, 5, 0, kMax};
        QTest::newRow("losses") << RecordCounters{0, kMax, 0, kMax, 0} << 0 << RecordCounters{0, kMax, 0, kMax, 0};
    }
    // Twice, so that a counter once at the limit is seen to stay there.
    void countersStopAtTheirLimit()
    {
        QFETCH(RecordCounters, before);
        QFETCH(int, tries);
        QFETCH(RecordCounters, after);
        QVERIFY(WriteFileBytes(EncodeRecord(before)));
        RecordStore store;
        store.OpenRecord();
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());

        tries == 0 ? store.CountLoss() : store.CountWin(tries);
        QCOMPARE(ReadRecordFile(), after);
        tries == 0 ? store.CountLoss() : store.CountWin(tries);
        const RecordCounters again = ReadRecordFile();
        for (const auto field : {&RecordCounters::runWins, &RecordCounters::runLosses, &RecordCounters::totalWins,
                                 &RecordCounters::totalLosses, &RecordCounters::winTrySum}) {
            if (after.*field == kMax) {
                QCOMPARE(again.*field, kMax);
            }
        }
        QVERIFY(store.persistent());
    }
};

NUMAPP_TEST_MAIN(QCoreApplication, RecordFailureTest)
#include "record_failure_test.moc"
