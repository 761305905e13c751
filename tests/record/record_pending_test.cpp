// Counts that the file cannot take now: another program holding its lock, a
// disk that fails for a while, a full disk. They wait in the store and
// reach the file with the next write, exactly once, beside the counts of
// the copies that went on counting meanwhile.
#include "record/record_store.h"
#include "child_process.h"
#include "tests/support/privileged.h"
#include "tests/support/record_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using Kind = RecordFailure::Kind;

// The locks another program can hold on NumApp.dat's 20 bytes.
enum class LockKind { Read, Write, ClassicWrite };

// Another program holding a lock on the record, from its construction to
// Release(): a child process of its own, so that a classic fcntl lock,
// which belongs to a process, is not this one's, and so that it goes with
// the child's end as a program's lock does.
class LockHolder {
public:
    explicit LockHolder(LockKind kind)
        : child_([this, kind] {
              const bool reads = kind == LockKind::Read;
              const int fd = ::open(RecordStore::kFileName, (reads ? O_RDONLY : O_RDWR) | O_CLOEXEC);
              struct flock region {};
              region.l_type = reads ? F_RDLCK : F_WRLCK;
              region.l_whence = SEEK_SET;
              region.l_len = kRecordSize;
              const int command = kind == LockKind::ClassicWrite ? F_SETLK : F_OFD_SETLK;
              const bool locked = fd >= 0 && ::fcntl(fd, command, &region) == 0;
              locked_.Send(locked ? 'L' : 'F');
              release_.Receive();
              return 0;
          })
    {
        held_ = child_.started() && locked_.Receive() == 'L';
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool held() const { return held_; }
    void Release()
    {
        if (child_.started()) {
            release_.Send('U');
            child_.Wait();
        }
        held_ = false;
    }

private:
    Pipe locked_;
    Pipe release_;
    ChildProcess child_;
    bool held_ = false;
};

// While set, the disk below fails every write as a broken one does.
bool diskBroken = false;
// The write calls the seam has taken while the disk was broken.
int brokenWrites = 0;

ssize_t Written(int fd, const void* bytes, size_t count, off_t offset)
{
    return ::pwrite(fd, bytes, count, offset);
}

template <int error>
ssize_t WriteFailing(int fd, const void* bytes, size_t count, off_t offset)
{
    if (!diskBroken)
        return Written(fd, bytes, count, offset);
    errno = error;
    return -1;
}

template <int error>
int FlushFailing(int fd)
{
    if (!diskBroken)
        return ::fdatasync(fd);
    errno = error;
    return -1;
}

// Writes eight bytes, then finds the disk full.
ssize_t WriteEightThenFull(int fd, const void* bytes, size_t count, off_t offset)
{
    if (!diskBroken || offset == 0)
        return Written(fd, bytes, diskBroken ? std::min<size_t>(count, 8) : count, offset);
    errno = ENOSPC;
    return -1;
}

// Writes eight bytes, then the disk breaks altogether: putting the old
// bytes back fails too.
ssize_t WriteEightThenBroken(int fd, const void* bytes, size_t count, off_t offset)
{
    if (!diskBroken)
        return Written(fd, bytes, count, offset);
    if (brokenWrites++ == 0)
        return Written(fd, bytes, std::min<size_t>(count, 8), offset);
    errno = EIO;
    return -1;
}

// A disk that takes one byte per call: short writes that do go on.
ssize_t WriteOneByte(int fd, const void* bytes, size_t count, off_t offset)
{
    return Written(fd, bytes, diskBroken ? 1 : count, offset);
}

// Every other call is interrupted by a signal before it writes anything.
ssize_t WriteInterruptedEveryOtherCall(int fd, const void* bytes, size_t count, off_t offset)
{
    if (diskBroken && brokenWrites++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return Written(fd, bytes, count, offset);
}

struct DiskFault {
    const char* name;
    RecordWriteCalls calls;
    Kind kind;  // None: the counts reach the file while the fault lasts
    int error;
};

const DiskFault kDiskFaults[] = {
    {"write: EIO", {.pwrite = WriteFailing<EIO>}, Kind::CannotWrite, EIO},
    {"write: ENOSPC", {.pwrite = WriteFailing<ENOSPC>}, Kind::CannotWrite, ENOSPC},
    {"write: a storm of signals", {.pwrite = WriteFailing<EINTR>}, Kind::CannotWrite, EINTR},
    {"write: 8 bytes, then ENOSPC", {.pwrite = WriteEightThenFull}, Kind::CannotWrite, ENOSPC},
    {"write: 8 bytes, then EIO for good", {.pwrite = WriteEightThenBroken}, Kind::CannotWrite, EIO},
    {"flush: EIO", {.fdatasync = FlushFailing<EIO>}, Kind::CannotFlush, EIO},
    {"flush: ENOSPC", {.fdatasync = FlushFailing<ENOSPC>}, Kind::CannotFlush, ENOSPC},
    {"write: one byte a call", {.pwrite = WriteOneByte}, Kind::None, 0},
    {"write: interrupted now and then", {.pwrite = WriteInterruptedEveryOtherCall}, Kind::None, 0},
};

// Writes into `name` until the filesystem has no room left.
bool FillUp(const char* name)
{
    const int filler = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const QByteArray block(512, 'x');
    while (::write(filler, block.constData(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(filler);
    return full;
}

// The tries of the record's lock, taken or not.
int lockTries = 0;

int CountedLock(int fd, struct flock* region)
{
    ++lockTries;
    return SetRecordLock(fd, region);
}

}  // namespace

Q_DECLARE_METATYPE(LockKind)

class RecordPendingTest : public ScratchDirTest {
    Q_OBJECT

protected:
    void initEach() override
    {
        diskBroken = false;
        brokenWrites = 0;
    }

private slots:
    void lockHeldAcrossOneCount_data()
    {
        QTest::addColumn<LockKind>("lock");
        QTest::addColumn<QString>("then");  // what writes the waiting count
        QTest::addColumn<RecordCounters>("fileAfter");
        const struct {
            const char* name;
            LockKind kind;
        } locks[] = {{"read lock", LockKind::Read},
                     {"write lock", LockKind::Write},
                     {"classic write lock", LockKind::ClassicWrite}};
        for (const auto& lock : locks) {
            QTest::addRow("%s, next count", lock.name) << lock.kind << "count" << RecordCounters{1, 1, 5, 3, 17};
            QTest::addRow("%s, read", lock.name) << lock.kind << "read" << RecordCounters{1, 0, 5, 2, 17};
            QTest::addRow("%s, close", lock.name) << lock.kind << "close" << RecordCounters{1, 0, 5, 2, 17};
        }
    }
    // Another program holds the lock while a round ends and lets it go. The
    // count waits, the file keeps what it had, and the next write after the
    // lock is gone puts the count in, once.
    void lockHeldAcrossOneCount()
    {
        QFETCH(LockKind, lock);
        QFETCH(QString, then);
        QFETCH(RecordCounters, fileAfter);
        QVERIFY(WriteRecordFile({3, 1, 4, 2, 12}));
        RecordStore store({}, kTestLockPatience);
        store.OpenRecord();
        store.BeginRun();
        QCOMPARE(ReadRecordFile(), (RecordCounters{0, 0, 4, 2, 12}));
        {
            LockHolder holder(lock);
            QVERIFY(holder.held());
            store.CountWin(5);
            QVERIFY(store.persistent());
            QCOMPARE(store.failure().kind, Kind::CannotLock);
            QCOMPARE(store.failure().error, EAGAIN);
            QCOMPARE(store.waiting().rounds, 1);
            QCOMPARE(ReadRecordFile(), (RecordCounters{0, 0, 4, 2, 12}));
        }
        if (then == "count")
            store.CountLoss();
        else if (then == "read")
            QCOMPARE(CountersOf(store), fileAfter);
        else
            store.CloseRecord();
        QCOMPARE(ReadRecordFile(), fileAfter);
        QVERIFY(!store.waiting().any());
        QCOMPARE(store.failure().kind, then == "close" ? Kind::Closed : Kind::None);

        RecordStore other;
        other.OpenRecord();
        QCOMPARE(CountersOf(other), fileAfter);
    }

    // A lock held for the whole patience is tried again after a pause each
    // time, not in a loop that keeps the window's thread busy: however slow
    // the machine, a pause of its own between tries leaves room for at most
    // patience / pause + 1 of them, and one more try without waiting reads
    // the record it holds, where a spinning loop makes thousands.
    void lockWaitPausesBetweenTries()
    {
        QVERIFY(WriteRecordFile({0, 0, 4, 2, 12}));
        RecordStore store({.setLock = CountedLock}, RecordStore::kLockPatience);
        store.OpenRecord();
        store.BeginRun();
        LockHolder holder(LockKind::Write);
        QVERIFY(holder.held());
        lockTries = 0;
        store.CountWin(5);
        QCOMPARE(store.failure().kind, Kind::CannotLock);
        const int mostTries = static_cast<int>(RecordStore::kLockPatience / RecordStore::kLockRetryPause) + 2;
        QVERIFY2(lockTries >= 2 && lockTries <= mostTries,
                 qPrintable(QStringLiteral("%1 tries, at most %2 expected").arg(lockTries).arg(mostTries)));
    }

    void clearWhileRoundsWait_data()
    {
        QTest::addColumn<QString>("then");  // what comes after the clear
        QTest::newRow("the lock stays held to the close") << "close";
        QTest::newRow("a round after the clear") << "round";
    }
    // Rounds that wait for the file go with a clear made after them: the
    // clear sets their counters to 0 wherever the file stands, so only the
    // clear is left to save, and only what came after it is named.
    void clearWhileRoundsWait()
    {
        QFETCH(QString, then);
        const QByteArray before = EncodeRecord({0, 0, 4, 2, 12});
        QVERIFY(WriteFileBytes(before));
        RecordStore store({}, kTestLockPatience);
        store.OpenRecord();
        store.BeginRun();
        LockHolder holder(LockKind::Write);
        QVERIFY(holder.held());
        store.CountWin(5);
        store.CountLoss();
        QCOMPARE(store.waiting().rounds, 2);
        store.ClearRecord();
        QCOMPARE(store.waiting().rounds, 0);
        QVERIFY(store.waiting().clear);
        if (then == "round")
            store.CountLoss();
        store.CloseRecord();
        QCOMPARE(store.waiting().rounds, then == "round" ? 1 : 0);
        QVERIFY(store.waiting().clear);
        QCOMPARE(ReadFileBytes(), before);
    }

    void lockHeldForTheWholeRun_data()
    {
        QTest::addColumn<LockKind>("lock");
        QTest::addColumn<RecordCounters>("shown");
        // A program that only reads leaves the record readable.
        QTest::newRow("read lock") << LockKind::Read << RecordCounters{1, 1, 5, 3, 17};
        QTest::newRow("write lock") << LockKind::Write << RecordCounters{1, 1, 1, 1, 5};
        QTest::newRow("classic write lock") << LockKind::ClassicWrite << RecordCounters{1, 1, 1, 1, 5};
    }
    // The lock is held from before the start to after the close: nothing
    // reaches the file, and the close says what never did.
    void lockHeldForTheWholeRun()
    {
        QFETCH(LockKind, lock);
        QFETCH(RecordCounters, shown);
        const QByteArray before = EncodeRecord({3, 1, 4, 2, 12});
        QVERIFY(WriteFileBytes(before));
        LockHolder holder(lock);
        QVERIFY(holder.held());

        RecordStore store({}, kTestLockPatience);
        store.OpenRecord();
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());
        store.BeginRun();
        QVERIFY(!store.waiting().any());  // nothing the player did
        store.CountWin(5);
        store.CountLoss();
        QCOMPARE(store.waiting().rounds, 2);
        QCOMPARE(CountersOf(store), shown);

        store.CloseRecord();
        QVERIFY(!store.persistent());
        QCOMPARE(store.failure().kind, Kind::CannotLock);
        QCOMPARE(store.failure().error, EAGAIN);
        QCOMPARE(store.waiting().rounds, 2);
        QCOMPARE(CountersOf(store), shown);
        QCOMPARE(ReadFileBytes(), before);
    }

    // A record that cannot even be read at the start shows no guess, and
    // shows the file's counts as soon as the lock is gone.
    void lockedAtStartShowsTheFileOnceFree()
    {
        QVERIFY(WriteRecordFile({2, 3, 5, 6, 20}));
        LockHolder holder(LockKind::Write);
        QVERIFY(holder.held());
        RecordStore store({}, kTestLockPatience);
        store.OpenRecord();
        store.BeginRun();
        QCOMPARE(CountersOf(store), (RecordCounters{0, 0, 0, 0, 0}));

        holder.Release();
        QCOMPARE(CountersOf(store), (RecordCounters{0, 0, 5, 6, 20}));
        QCOMPARE(ReadRecordFile(), (RecordCounters{0, 0, 5, 6, 20}));
    }

    void diskFaultThenHealed_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("fileWhileBroken");
        const QByteArray before = EncodeRecord({0, 0, 9, 9, 45});
        const QByteArray wonAndLost = EncodeRecord({1, 1, 10, 10, 48});
        // A write that stops part way is undone. Only when the disk refuses
        // that as well is the file left half counted, and the rest waits.
        const QByteArray halfCounted = EncodeRecord({1, 0, 10, 9, 48}).left(8) + before.mid(8);
        const QList<QByteArray> fileWhileBroken = {
            before, before, before, before, halfCounted, before, before, wonAndLost, wonAndLost,
        };
        for (int i = 0; i < static_cast<int>(std::size(kDiskFaults)); ++i)
            QTest::newRow(kDiskFaults[i].name) << i << fileWhileBroken[i];
    }
    // The disk refuses two counts, then works again: both counts reach the
    // file with the next one, each once.
    void diskFaultThenHealed()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, fileWhileBroken);
        const DiskFault& disk = kDiskFaults[fault];
        QVERIFY(WriteFileBytes(EncodeRecord({0, 0, 9, 9, 45})));

        RecordStore store(disk.calls);
        store.OpenRecord();
        store.Read();
        diskBroken = true;
        store.CountWin(3);
        QCOMPARE(store.failure().kind, disk.kind);
        QCOMPARE(store.failure().error, disk.error);
        QCOMPARE(CountersOf(store), (RecordCounters{1, 0, 10, 9, 48}));
        store.CountLoss();
        QVERIFY(store.persistent());
        QCOMPARE(store.waiting().rounds, disk.kind == Kind::None ? 0 : 2);
        QCOMPARE(CountersOf(store), (RecordCounters{1, 1, 10, 10, 48}));
        QCOMPARE(ReadFileBytes(), fileWhileBroken);

        diskBroken = false;
        store.CountWin(1);
        QCOMPARE(store.failure().kind, Kind::None);
        QVERIFY(!store.waiting().any());
        QCOMPARE(ReadFileBytes(), EncodeRecord({2, 1, 11, 10, 49}));
    }

    // A disk with no room at all, then room again: the file is made but
    // neither grown nor left sparse while the disk is full, and every count
    // is in it once there is space.
    void fullDiskThenSpaceAgain()
    {
        const SmallTmpfs tmpfs(scratchPath() + "/full");
        QVERIFY2(tmpfs.mounted(), "cannot mount a small tmpfs (it needs root, or sudo without a password)");
        const ScratchDir onSmallDisk(scratchPath() + "/full");
        QVERIFY(onSmallDisk.entered());
        QVERIFY(FillUp("filler"));

        RecordStore store;
        store.OpenRecord();
        store.BeginRun();
        store.CountWin(2);
        QVERIFY(store.persistent());
        QCOMPARE(store.failure().kind, Kind::CannotWrite);
        QCOMPARE(store.failure().error, ENOSPC);
        QCOMPARE(store.waiting().rounds, 1);
        QCOMPARE(CountersOf(store), (RecordCounters{1, 0, 1, 0, 2}));
        struct stat status {};
        QCOMPARE(::stat(RecordStore::kFileName, &status), 0);
        QCOMPARE(status.st_size, off_t{0});
        QCOMPARE(status.st_blocks, blkcnt_t{0});

        QVERIFY(QFile::remove("filler"));
        store.CountLoss();
        QCOMPARE(store.failure().kind, Kind::None);
        QVERIFY(!store.waiting().any());
        QCOMPARE(ReadFileBytes(), EncodeRecord({1, 1, 1, 1, 2}));
    }

    void copyCountsWhileAnotherWaits_data()
    {
        QTest::addColumn<QString>("waiting");  // this copy's changes while its disk is broken
        QTest::addColumn<RecordCounters>("fileAfter");
        // From {1, 1, 10, 5, 40}: the other copy adds two wins (5 tries) and
        // a loss; this one a win (3) and a loss while waiting, then a win (2).
        QTest::newRow("counts") << "W3 L" << RecordCounters{5, 3, 14, 7, 50};
        // A clear clears what the file holds when it gets there, the other
        // copy's counts of meanwhile included; what follows it adds to 0.
        QTest::newRow("a clear") << "C" << RecordCounters{1, 0, 1, 0, 2};
        // The run's start clears the run counters the same way.
        QTest::newRow("the run's start") << "B W3" << RecordCounters{2, 0, 14, 6, 50};
    }
    // One copy's changes wait while another copy counts into the file: the
    // waiting ones go on top of the other's, so the file ends with the sum.
    void copyCountsWhileAnotherWaits()
    {
        QFETCH(QString, waiting);
        QFETCH(RecordCounters, fileAfter);
        QVERIFY(WriteRecordFile({1, 1, 10, 5, 40}));
        RecordStore mine({.pwrite = WriteFailing<EIO>});
        RecordStore other;
        mine.OpenRecord();
        other.OpenRecord();
        mine.Read();
        other.Read();

        diskBroken = true;
        for (const QString& change : waiting.split(' ')) {
            if (change == "C")
                mine.ClearRecord();
            else if (change == "B")
                mine.BeginRun();
            else if (change == "L")
                mine.CountLoss();
            else
                mine.CountWin(change.mid(1).toInt());
        }
        other.CountWin(4);
        other.CountWin(1);
        other.CountLoss();
        QVERIFY(mine.persistent());
        QCOMPARE(other.failure().kind, Kind::None);

        diskBroken = false;
        mine.CountWin(2);
        QCOMPARE(mine.failure().kind, Kind::None);
        QCOMPARE(ReadRecordFile(), fileAfter);
        QCOMPARE(CountersOf(other), fileAfter);
        QCOMPARE(CountersOf(mine), fileAfter);
    }
};

NUMAPP_TEST_MAIN(QCoreApplication, RecordPendingTest)
#include "record_pending_test.moc"
