// The record file as one running copy sees it: its layout, how it grows, the
// counting, and the memory-only record when the file cannot be used.
#include "record/record_store.h"
#include "child_process.h"
#include "tests/support/privileged.h"
#include "tests/support/record_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>


#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// What the flushes of a store went to, in order: "file" or "folder".
QStringList flushes;

int RecordFlush(int fd)
{
    flushes << "file";
    return ::fdatasync(fd);
}

// A folder's flush, checked to be one.
int FolderFlush(int fd)
{
    struct stat status {};
    flushes << (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) ? "folder" : "not a folder");
    return ::fsync(fd);
}

int OpenDescriptorCount()
{
    const QDir descriptors("/proc/self/fd");
    return static_cast<int>(descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Every entry under `root` with its kind, link target or bytes: what a
// failed open must leave exactly as it found it.
QStringList DiskState(const QString& root)
{
    QStringList state;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo info(entries.next());
        QString entry = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            entry += " -> " + info.symLinkTarget();
        } else if (info.isDir()) {
            entry += "/";
        } else if (info.isFile()) {
            QFile file(info.filePath());
            entry += " [" + (file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : "unreadable") + "]";
        } else {
            entry += " (special)";
        }
        state << entry;
    }
    state.sort();
    return state;
}

// Leaves under the record's name something the store must not use. Where
// that is another file's name too, the other file holds a record of its own.
bool MakeUnusableRecordName(const QString& kind)
{
    if (kind == "directory") {
        return QDir().mkdir(RecordStore::kFileName);
    }
    if (kind == "fifo") {
        return ::mkfifo(RecordStore::kFileName, 0666) == 0;
    }
    if (kind == "other owner") {
        return WriteFileBytes(EncodeRecord({1, 2, 3, 4, 5})) && ::chmod(RecordStore::kFileName, 0666) == 0 &&
               GiveToAnotherUser(RecordStore::kFileName);
    }
    if (!QDir().mkdir("elsewhere") || !WriteFileBytes(EncodeRecord({1, 2, 3, 4, 5}), "elsewhere/record.dat")) {
        return false;
    }
    if (kind == "hard link") {
        return ::link("elsewhere/record.dat", RecordStore::kFileName) == 0;
    }
    if (kind == "symlink to a record") {
        return QFile::link("elsewhere/record.dat", RecordStore::kFileName);
    }
    return kind == "dangling symlink" && QFile::link("elsewhere/missing.dat", RecordStore::kFileName);
}

}  // namespace

class RecordStoreTest : public ScratchDirTest {
    Q_OBJECT

private slots:
    void firstRunCreatesTwentyZeroBytes()
    {
        RecordStore store;
        QVERIFY(!store.persistent());
        QCOMPARE(store.failure().kind, RecordFailure::Kind::NotOpened);
        QCOMPARE(CountersOf(store), (RecordCounters{0, 0, 0, 0, 0}));
        QVERIFY(!QFileInfo::exists(RecordStore::kFileName));

        store.OpenRecord();
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());
        QCOMPARE(store.failure().kind, RecordFailure::Kind::None);
        QCOMPARE(QString::fromStdString(store.path()), QDir::current().absoluteFilePath("NumApp.dat"));
        // The open makes the file; the first write gives it its 20 bytes.
        QVERIFY(QFileInfo::exists(RecordStore::kFileName));
        store.BeginRun();
        QCOMPARE(ReadFileBytes(), QByteArray(20, '\0'));
        QCOMPARE(CountersOf(store), (RecordCounters{0, 0, 0, 0, 0}));
        QCOMPARE(AverageTries(store.Read()), 0.0);
    }

    void newFileIsThePlayersOwn_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("existingMode");  // 0: no file before
        QTest::addColumn<int>("mode");
        QTest::newRow("new, umask 022") << 022 << 0 << 0600;
        QTest::newRow("new, umask 0") << 0 << 0 << 0600;
        QTest::newRow("new, umask 077") << 077 << 0 << 0600;
        QTest::newRow("existing 0644 kept") << 022 << 0644 << 0644;
        QTest::newRow("existing 0660 kept") << 0 << 0660 << 0660;
    }
    // Only the player may read their record, and so take its lock; a file
    // that was there keeps the mode its owner gave it.
    void newFileIsThePlayersOwn()
    {
        QFETCH(int, umask);
        QFETCH(int, existingMode);
        QFETCH(int, mode);
        if (existingMode != 0) {
            QVERIFY(WriteRecordFile({1, 2, 3, 4, 5}));
            QCOMPARE(::chmod(RecordStore::kFileName, static_cast<mode_t>(existingMode)), 0);
        }
        const mode_t previousMask = ::umask(static_cast<mode_t>(umask));
        RecordStore store;
        store.OpenRecord();
        store.CountWin(3);
        ::umask(previousMask);
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());

        struct stat status {};
        QCOMPARE(::lstat(RecordStore::kFileName, &status), 0);
        QCOMPARE(status.st_mode & 07777, static_cast<mode_t>(mode));
    }

    void newFileNameIsFlushedOnce_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("existing file") << true;
    }
    // A new file's name lives in its folder: the folder is flushed once,
    // after the file's own bytes, and never for a file that was there.
    void newFileNameIsFlushedOnce()
    {
        QFETCH(bool, existing);
        if (existing)
            QVERIFY(WriteRecordFile({0, 0, 1, 0, 4}));
        flushes.clear();
        RecordStore store(RecordWriteCalls{.fdatasync = RecordFlush, .fsync = FolderFlush});
        store.OpenRecord();
        QVERIFY(flushes.isEmpty());
        store.BeginRun();
        store.CountWin(2);
        store.CountLoss();
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());
        const QStringList expected = existing ? QStringList{"file", "file"}
                                              : QStringList{"file", "folder", "file", "file"};
        QCOMPARE(flushes, expected);
    }

    void shortFileGrowsKeepingItsBytes_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("7 bytes") << 7;
        QTest::newRow("19 bytes") << 19;
    }
    void shortFileGrowsKeepingItsBytes()
    {
        QFETCH(int, size);
        QByteArray existing;
        for (int i = 0; i < size; ++i) {
            existing.append(static_cast<char>(0x11 + 3 * i));  // no counter below 0
        }
        QVERIFY(WriteFileBytes(existing));

        RecordStore store;
        store.OpenRecord();
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());
        store.Read();
        const QByteArray grown = existing + QByteArray(20 - size, '\0');
        QCOMPARE(ReadFileBytes(), grown);
        QCOMPARE(CountersOf(store), DecodeRecord(grown));
    }

    void longFileKeepsBytesAfterTheRecord()
    {
        const QByteArray tail("\xde\xad\xbe\xef\x42", 5);
        QVERIFY(WriteFileBytes(EncodeRecord({3, 1, 300, 70000, 0x01020304}) + tail));

        RecordStore store;
        store.OpenRecord();
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());
        QCOMPARE(CountersOf(store), (RecordCounters{3, 1, 300, 70000, 0x01020304}));

        store.CountWin(4);
        QCOMPARE(ReadFileBytes(), EncodeRecord({4, 1, 301, 70000, 0x01020308}) + tail);
        store.CloseRecord();
        QCOMPARE(ReadFileBytes(), EncodeRecord({4, 1, 301, 70000, 0x01020308}) + tail);
    }

    void trySumWithoutWinsIsDropped_data()
    {
        QTest::addColumn<int>("totalWins");
        QTest::addColumn<int>("trySum");
        QTest::addColumn<int>("trySumAfterOpen");
        QTest::newRow("no wins") << 0 << 9 << 0;
        QTest::newRow("two wins") << 2 << 9 << 9;
    }
    void trySumWithoutWinsIsDropped()
    {
        QFETCH(int, totalWins);
        QFETCH(int, trySum);
        QFETCH(int, trySumAfterOpen);
        QVERIFY(WriteFileBytes(EncodeRecord({1, 3, totalWins, 5, trySum})));

        RecordStore store;
        store.OpenRecord();
        QCOMPARE(store.Read().winTrySum, trySumAfterOpen);
        QCOMPARE(ReadFileBytes(), EncodeRecord({1, 3, totalWins, 5, trySumAfterOpen}));
    }

    void negativeCounterCountsAsZero_data()
    {
        QTest::addColumn<RecordCounters>("file");
        QTest::addColumn<RecordCounters>("shown");
        QTest::addColumn<double>("average");
        QTest::addColumn<bool>("win");  // the next round: a win in 3 tries, else a loss
        QTest::addColumn<RecordCounters>("counted");
        QTest::newRow("all bytes 0xFF, then a win")
            << RecordCounters{-1, -1, -1, -1, -1} << RecordCounters{0, 0, 0, 0, 0} << 0.0 << true
            << RecordCounters{1, -1, 1, -1, 3};
        QTest::newRow("all bytes 0xFF, then a loss")
            << RecordCounters{-1, -1, -1, -1, -1} << RecordCounters{0, 0, 0, 0, 0} << 0.0 << false
            << RecordCounters{-1, 1, -1, 1, -1};
        QTest::newRow("a total loss below 0, then a loss")
            << RecordCounters{2, 1, 5, -7, 20} << RecordCounters{2, 1, 5, 0, 20} << 4.0 << false
            << RecordCounters{2, 2, 5, 1, 20};
        QTest::newRow("a try sum below 0, then a win")
            << RecordCounters{0, 0, 2, 0, -5} << RecordCounters{0, 0, 2, 0, 0} << 0.0 << true
            << RecordCounters{1, 0, 3, 0, 3};
    }
    // A counter below 0 is shown and counted from as 0, and the file keeps
    // it as it is until a count of that counter writes it.
    void negativeCounterCountsAsZero()
    {
        QFETCH(RecordCounters, file);
        QFETCH(RecordCounters, shown);
        QFETCH(double, average);
        QFETCH(bool, win);
        QFETCH(RecordCounters, counted);
        QVERIFY(WriteRecordFile(file));

        RecordStore store;
        store.OpenRecord();
        QCOMPARE(CountersOf(store), shown);
        QCOMPARE(AverageTries(store.Read()), average);
        QCOMPARE(ReadRecordFile(), file);

        if (win)
            store.CountWin(3);
        else
            store.CountLoss();
        QCOMPARE(ReadRecordFile(), counted);
        RecordCounters countedShown = counted;
        for (int* counter : {&countedShown.runWins, &countedShown.runLosses, &countedShown.totalWins,
                             &countedShown.totalLosses, &countedShown.winTrySum})
            *counter = std::max(*counter, 0);
        QCOMPARE(CountersOf(store), countedShown);
    }

    // Each count must be in the file the moment the call returns, for a
    // plain read() by anyone.
    void countsReachTheFileAtOnce()
    {
        RecordStore store;
        store.OpenRecord();
        store.BeginRun();

        store.CountWin(4);
        QCOMPARE(ReadRecordFile(), (RecordCounters{1, 0, 1, 0, 4}));
        store.CountWin(7);
        QCOMPARE(ReadRecordFile(), (RecordCounters{2, 0, 2, 0, 11}));
        QCOMPARE(AverageTries(store.Read()), 5.5);
        store.CountLoss();
        QCOMPARE(ReadFileBytes(), EncodeRecord({2, 1, 2, 1, 11}));
        QCOMPARE(CountersOf(store), (RecordCounters{2, 1, 2, 1, 11}));

        store.BeginRun();
        QCOMPARE(ReadFileBytes(), EncodeRecord({0, 0, 2, 1, 11}));
        QCOMPARE(AverageTries(store.Read()), 5.5);
    }

    void heldChangesWaitForTheirWrite_data()
    {
        QTest::addColumn<QString>("writtenBy");
        QTest::newRow("WritePending") << "write";
        QTest::newRow("a read") << "read";
        QTest::newRow("the close") << "close";
    }
    // Changes made to be written after the paint stay in memory, not tried
    // and so not waiting, until a write of any kind takes them; the hold
    // ends with that write.
    void heldChangesWaitForTheirWrite()
    {
        QFETCH(QString, writtenBy);
        QVERIFY(WriteRecordFile({1, 1, 5, 4, 20}));
        RecordStore store;
        store.OpenRecord();
        store.BeginRun(RecordWrite::AfterPaint);
        store.CountWin(3, RecordWrite::AfterPaint);
        store.CountLoss(RecordWrite::AfterPaint);
        QCOMPARE(ReadRecordFile(), (RecordCounters{1, 1, 5, 4, 20}));
        QVERIFY(!store.waiting().any());

        if (writtenBy == "write")
            store.WritePending();
        else if (writtenBy == "read")
            QCOMPARE(CountersOf(store), (RecordCounters{1, 1, 6, 5, 23}));
        else
            store.CloseRecord();
        QCOMPARE(ReadRecordFile(), (RecordCounters{1, 1, 6, 5, 23}));
        store.CountWin(2);
        const RecordCounters next = writtenBy == "close" ? RecordCounters{1, 1, 6, 5, 23} : RecordCounters{2, 1, 7, 5, 25};
        QCOMPARE(ReadRecordFile(), next);
    }

    void clearingStartsTheAverageAfresh()
    {
        QVERIFY(WriteFileBytes(EncodeRecord({1, 2, 5, 6, 40})));
        RecordStore store;
        store.OpenRecord();
        QCOMPARE(AverageTries(store.Read()), 8.0);

        store.ClearRecord();
        QCOMPARE(ReadFileBytes(), QByteArray(20, '\0'));
        QCOMPARE(AverageTries(store.Read()), 0.0);
        store.CountWin(3);
        QCOMPARE(AverageTries(store.Read()), 3.0);
        QCOMPARE(ReadFileBytes(), EncodeRecord({1, 0, 1, 0, 3}));
    }

    void closingKeepsTheLastValuesInMemory()
    {
        const int descriptors = OpenDescriptorCount();
        RecordStore store;
        store.OpenRecord();
        store.CountWin(4);
        store.CloseRecord();
        store.CloseRecord();
        QCOMPARE(OpenDescriptorCount(), descriptors);

        QVERIFY(!store.persistent());
        QCOMPARE(store.failure().kind, RecordFailure::Kind::Closed);
        QCOMPARE(CountersOf(store), (RecordCounters{1, 0, 1, 0, 4}));
        store.CountWin(6);
        QCOMPARE(CountersOf(store), (RecordCounters{2, 0, 2, 0, 10}));
        QCOMPARE(ReadFileBytes(), EncodeRecord({1, 0, 1, 0, 4}));

        RecordStore reopened;
        reopened.OpenRecord();
        QCOMPARE(CountersOf(reopened), (RecordCounters{1, 0, 1, 0, 4}));
    }

    void unusableNameGivesMemoryRecord_data()
    {
        using Kind = RecordFailure::Kind;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Kind>("reason");
        QTest::newRow("directory") << "directory" << Kind::Directory;
        QTest::newRow("symlink to a record") << "symlink to a record" << Kind::SymbolicLink;
        QTest::newRow("dangling symlink") << "dangling symlink" << Kind::SymbolicLink;
        QTest::newRow("fifo") << "fifo" << Kind::NotRegularFile;
        QTest::newRow("hard link") << "hard link" << Kind::HardLinked;
        QTest::newRow("other owner") << "other owner" << Kind::OtherOwner;
    }
    void unusableNameGivesMemoryRecord()
    {
        QFETCH(QString, kind);
        QFETCH(RecordFailure::Kind, reason);
        QVERIFY2(MakeUnusableRecordName(kind), qPrintable(kind));
        QVERIFY(QFileInfo::exists(RecordStore::kFileName) || QFileInfo(RecordStore::kFileName).isSymLink());
        const QStringList before = DiskState(scratchPath());
        const int descriptors = OpenDescriptorCount();

        {
            RecordStore store;
            store.OpenRecord();
            QVERIFY(!store.persistent());
            QCOMPARE(store.failure().kind, reason);
            QCOMPARE(QString::fromStdString(store.path()), QDir::current().absoluteFilePath("NumApp.dat"));
            QCOMPARE(OpenDescriptorCount(), descriptors);
            QCOMPARE(CountersOf(store), (RecordCounters{0, 0, 0, 0, 0}));

            store.BeginRun();
            store.CountWin(5);
            store.CountLoss();
            QCOMPARE(CountersOf(store), (RecordCounters{1, 1, 1, 1, 5}));
            QCOMPARE(AverageTries(store.Read()), 5.0);
            QCOMPARE(DiskState(scratchPath()), before);
            store.CloseRecord();
            QCOMPARE(CountersOf(store), (RecordCounters{1, 1, 1, 1, 5}));
        }
        QCOMPARE(DiskState(scratchPath()), before);
    }

    // A file that cannot grow (here: over the file size limit) must stay as
    // it was, its counts waiting. The limit is set in a child, so this
    // process keeps its own.
    void fileThatCannotGrowIsLeftAlone()
    {
        const QByteArray existing("\x01\x00\x00\x00\x02\x00\x00", 7);
        QVERIFY(WriteFileBytes(existing));

        ChildProcess child([] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{10, 10};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return 3;
            }
            RecordStore store;
            store.OpenRecord();
            store.CountWin(2);
            const RecordFailure& failure = store.failure();
            const bool told = failure.kind == RecordFailure::Kind::CannotWrite && failure.error == EFBIG;
            const bool waiting = store.persistent() && store.waiting().rounds == 1;
            return told && waiting && store.Read().totalWins == 1 ? 0 : 2;
        });
        QVERIFY(child.started());
        QCOMPARE(child.Wait(), 0);
        QCOMPARE(ReadFileBytes(), existing);
    }

    // A run whose record has no place: no file is made where the game
    // happens to be, every open keeps the reason, and counting goes on in
    // memory.
    void refusedFileLeavesTheRecordInMemory()
    {
        RecordStore store;
        store.RefuseFile({RecordFailure::Kind::CannotOpen, ENOTDIR}, "/nowhere/numapp/NumApp.dat");
        for (int open = 0; open < 2; ++open) {
            store.OpenRecord();
            QVERIFY(!store.persistent());
            QCOMPARE(store.failure().kind, RecordFailure::Kind::CannotOpen);
            QCOMPARE(store.failure().error, ENOTDIR);
            QCOMPARE(store.path(), std::string("/nowhere/numapp/NumApp.dat"));
            QVERIFY(!QFileInfo::exists(RecordStore::kFileName));
            store.CountWin(4);
            QCOMPARE(CountersOf(store), (RecordCounters{1, 0, 1, 0, 4}));
        }
    }
};

NUMAPP_TEST_MAIN(QCoreApplication, RecordStoreTest)
#include "record_store_test.moc"
