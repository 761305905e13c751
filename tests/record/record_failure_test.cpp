// The record in a hostile or unlucky environment: the file cut short,
// deleted or replaced under a running store, a disk that refuses a write or
// a flush, a full disk at open, and counters at the end of their range. The
// store must never crash, never write into a file that is no longer the
// record, and never lose a count without saying so.
#include "record_store.h"
#include "child_process.h"
#include "record_file.h"
#include "scratch_dir.h"
#include "test_main.h"

#include <QtTest>

#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mount.h>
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

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Another program's open-file-description lock on the record's 20 bytes,
// held for the object's life.
class LockHolder {
public:
    explicit LockHolder(short type)
        : file_(::open(RecordStore::kFileName, (type == F_RDLCK ? O_RDONLY : O_RDWR) | O_CLOEXEC))
    {
        struct flock region {};
        region.l_type = type;
        region.l_whence = SEEK_SET;
        region.l_len = kRecordSize;
        locked_ = file_.get() >= 0 && ::fcntl(file_.get(), F_OFD_SETLK, &region) == 0;
    }
    bool locked() const { return locked_; }

private:
    Descriptor file_;
    bool locked_ = false;
};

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
    return action == "delete the directory" && ::unlink(RecordStore::kFileName) == 0 &&
           QDir::current().rmdir(QDir::currentPath());
}

// Write and flush calls that fail the way a broken or full disk does.
template <int error>
ssize_t WriteFailing(int, const void*, size_t, off_t)
{
    errno = error;
    return -1;
}

template <int error>
int FlushFailing(int)
{
    errno = error;
    return -1;
}

// Writes eight bytes, then finds the disk full.
ssize_t WriteEightThenFull(int fd, const void* bytes, size_t count, off_t offset)
{
    if (offset == 0) {
        return ::pwrite(fd, bytes, std::min<size_t>(count, 8), offset);
    }
    errno = ENOSPC;
    return -1;
}

// The calls the seam below has taken in the current test function.
int writeCalls = 0;

// Writes eight bytes, then the disk breaks for good: putting the old bytes
// back fails too.
ssize_t WriteEightThenBroken(int fd, const void* bytes, size_t count, off_t offset)
{
    if (writeCalls++ == 0) {
        return ::pwrite(fd, bytes, std::min<size_t>(count, 8), offset);
    }
    errno = EIO;
    return -1;
}

// A disk that takes one byte per call: short writes that do go on.
ssize_t WriteOneByte(int fd, const void* bytes, size_t, off_t offset)
{
    return ::pwrite(fd, bytes, 1, offset);
}

// Every other call is interrupted by a signal before it writes anything.
ssize_t WriteInterruptedEveryOtherCall(int fd, const void* bytes, size_t count, off_t offset)
{
    static bool interrupt = false;
    interrupt = !interrupt;
    if (interrupt) {
        errno = EINTR;
        return -1;
    }
    return ::pwrite(fd, bytes, count, offset);
}

struct DiskFault {
    const char* name;
    RecordWriteCalls calls;
    Kind kind;  // None: the counts reach the file
    int error;
};

const DiskFault kDiskFaults[] = {
    {"write: EIO", {WriteFailing<EIO>, ::fdatasync}, Kind::CannotWrite, EIO},
    {"write: ENOSPC", {WriteFailing<ENOSPC>, ::fdatasync}, Kind::CannotWrite, ENOSPC},
    {"write: 8 bytes, then ENOSPC", {WriteEightThenFull, ::fdatasync}, Kind::CannotWrite, ENOSPC},
    {"write: 8 bytes, then EIO for good", {WriteEightThenBroken, ::fdatasync}, Kind::CannotWrite, EIO},
    {"flush: EIO", {::pwrite, FlushFailing<EIO>}, Kind::CannotFlush, EIO},
    {"flush: ENOSPC", {::pwrite, FlushFailing<ENOSPC>}, Kind::CannotFlush, ENOSPC},
    {"write: one byte a call", {WriteOneByte, ::fdatasync}, Kind::None, 0},
    {"write: interrupted", {WriteInterruptedEveryOtherCall, ::fdatasync}, Kind::None, 0},
};

// A tmpfs of one page mounted for one test, unmounted on the way out.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const QString& path) : path_(path.toStdString())
    {
        if (!QDir().mkpath(path)) {
            error_ = errno;
            return;
        }
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k,mode=0700") == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~SmallTmpfs()
    {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    int error() const { return error_; }

private:
    std::string path_;
    bool mounted_ = false;
    int error_ = 0;
};

// Writes into `name` until the filesystem has no room left.
bool FillUp(const char* name)
{
    const Descriptor filler(::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const QByteArray block(512, 'x');
    while (::write(filler.get(), block.constData(), block.size()) > 0) {
    }
    return errno == ENOSPC;
}

}  // namespace

class RecordFailureTest : public ScratchDirTest {
    Q_OBJECT

protected:
    void initEach() override { writeCalls = 0; }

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
    }
    // The store opens, counts once, then loses its file. The next counts go
    // on in memory, are reported, and reach no file at all.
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
        const Descriptor opened(::open(RecordStore::kFileName, O_RDONLY | O_CLOEXEC));
        QVERIFY(opened.get() >= 0);

        QVERIFY(Damage(action));
        const QByteArray openedAfterDamage = DescriptorBytes(opened.get());
        // Reading a file cut short shows the last record counted, not zeros.
        QCOMPARE(CountersOf(store), (RecordCounters{1, 0, 6, 3, 24}));

        store.CountWin(6);
        QVERIFY(!store.persistent());
        QCOMPARE(store.failure().kind, reason);
        QCOMPARE(QString::fromStdString(store.failure().path), path);
        QCOMPARE(CountersOf(store), (RecordCounters{2, 0, 7, 3, 30}));
        store.CountLoss();
        QCOMPARE(CountersOf(store), (RecordCounters{2, 1, 7, 4, 30}));
        QCOMPARE(store.failure().kind, reason);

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

    // Anyone who may read NumApp.dat may lock it for reading and keep the
    // lock. Neither the open nor a count may wait for that for ever: each
    // gives up, the record goes on in memory, and the file stays as it was.
    void readLockKeptByAnotherProgram()
    {
        const QByteArray before = EncodeRecord({1, 0, 4, 2, 12});
        QVERIFY(WriteFileBytes(before));
        RecordStore counting;
        counting.OpenRecord();
        QVERIFY2(counting.persistent(), Describe(counting.failure()).constData());
        {
            const LockHolder reader(F_RDLCK);
            QVERIFY2(reader.locked(), std::strerror(errno));

            RecordStore opening;
            opening.OpenRecord();
            QVERIFY(!opening.persistent());
            QCOMPARE(opening.failure().kind, Kind::CannotLock);
            QCOMPARE(opening.failure().error, EAGAIN);
            QCOMPARE(CountersOf(opening), (RecordCounters{0, 0, 0, 0, 0}));

            counting.CountWin(5);
            QVERIFY(!counting.persistent());
            QCOMPARE(counting.failure().kind, Kind::CannotLock);
            QCOMPARE(counting.failure().error, EAGAIN);
            QCOMPARE(CountersOf(counting), (RecordCounters{2, 0, 5, 2, 17}));
            QCOMPARE(ReadFileBytes(), before);
        }
        RecordStore afterwards;
        afterwards.OpenRecord();
        QVERIFY2(afterwards.persistent(), Describe(afterwards.failure()).constData());
        afterwards.CountWin(3);
        QCOMPARE(ReadFileBytes(), EncodeRecord({2, 0, 5, 2, 15}));
    }

    // A reader that cannot get the lock in time shows the last record it
    // saw, not what the lock holder is half way through, and keeps the file.
    void writeLockKeptByAnotherProgram()
    {
        QVERIFY(WriteFileBytes(EncodeRecord({1, 0, 4, 2, 12})));
        RecordStore store;
        store.OpenRecord();
        QCOMPARE(store.Read().totalWins, 4);
        {
            const LockHolder writer(F_WRLCK);
            QVERIFY2(writer.locked(), std::strerror(errno));
            QVERIFY(WriteFileBytes(EncodeRecord({0, 0, 9, 0, 0})));
            QCOMPARE(store.Read().totalWins, 4);
            QVERIFY(store.persistent());
        }
        QCOMPARE(store.Read().totalWins, 9);
        store.CountWin(5);
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());
        QCOMPARE(ReadFileBytes(), EncodeRecord({1, 0, 10, 0, 5}));
    }

    void diskFaultWhileCounting_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("fileAfter");
        const QByteArray before = EncodeRecord({0, 0, 9, 9, 45});
        const QByteArray won = EncodeRecord({1, 0, 10, 9, 48});
        const QByteArray wonAndLost = EncodeRecord({1, 1, 10, 10, 48});
        // A write that stops part way is undone. Only when the disk refuses
        // that as well is the file left half counted; the player is told.
        const QByteArray halfCounted = won.left(8) + before.mid(8);
        const QList<QByteArray> fileAfter = {
            before, before, before, halfCounted, won, won, wonAndLost, wonAndLost,
        };
        for (int i = 0; i < static_cast<int>(std::size(kDiskFaults)); ++i) {
            QTest::newRow(kDiskFaults[i].name) << i << fileAfter[i];
        }
    }
    // A count the disk does not take is reported at once, and the run goes
    // on in memory from it; the disk faults that still let every byte
    // through change nothing.
    void diskFaultWhileCounting()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, fileAfter);
        const DiskFault& disk = kDiskFaults[fault];
        QVERIFY(WriteFileBytes(EncodeRecord({0, 0, 9, 9, 45})));

        RecordStore store(disk.calls);
        store.OpenRecord();
        QVERIFY2(store.persistent(), Describe(store.failure()).constData());
        store.CountWin(3);
        QCOMPARE(store.persistent(), disk.kind == Kind::None);
        QCOMPARE(store.failure().kind, disk.kind);
        QCOMPARE(store.failure().error, disk.error);
        QCOMPARE(CountersOf(store), (RecordCounters{1, 0, 10, 9, 48}));
        store.CountLoss();
        QCOMPARE(CountersOf(store), (RecordCounters{1, 1, 10, 10, 48}));
        QCOMPARE(store.failure().kind, disk.kind);
        QCOMPARE(ReadFileBytes(), fileAfter);
    }

    // The same through the kernel: a file size limit of 0 refuses every
    // write. The limit is set in a child, so this process keeps its own.
    void fileSizeLimitWhileCountingIsReported()
    {
        QVERIFY(WriteFileBytes(EncodeRecord({0, 0, 2, 1, 8})));
        ChildProcess child([] {
            ::signal(SIGXFSZ, SIG_IGN);
            RecordStore store;
            store.OpenRecord();
            const rlimit limit{0, 0};
            if (!store.persistent() || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return 3;
            }
            store.CountWin(5);
            const RecordFailure& failure = store.failure();
            if (store.persistent() || failure.kind != Kind::CannotWrite || failure.error != EFBIG) {
                return 1;
            }
            store.CountLoss();
            return CountersOf(store) == (RecordCounters{1, 1, 3, 2, 13}) ? 0 : 2;
        });
        QVERIFY(child.started());
        QCOMPARE(child.Wait(), 0);
        QCOMPARE(ReadFileBytes(), EncodeRecord({0, 0, 2, 1, 8}));
    }

    // A full disk shows at open, not as a crash at the first count, and
    // leaves no grown or sparse file behind.
    void fullDiskAtOpen()
    {
        const SmallTmpfs tmpfs(scratchPath() + "/full");
        if (!tmpfs.mounted()) {
            QSKIP(qPrintable(QString("cannot mount a small tmpfs here (mount: %1); it needs root")
                                 .arg(std::strerror(tmpfs.error()))));
        }
        {
            const ScratchDir onFullDisk(scratchPath() + "/full");
            QVERIFY(onFullDisk.entered());
            QVERIFY(FillUp("filler"));

            RecordStore store;
            store.OpenRecord();
            QVERIFY(!store.persistent());
            QCOMPARE(store.failure().kind, Kind::CannotWrite);
            QCOMPARE(store.failure().error, ENOSPC);
            store.BeginRun();
            store.CountWin(2);
            QCOMPARE(CountersOf(store), (RecordCounters{1, 0, 1, 0, 2}));

            struct stat status {};
            QCOMPARE(::stat(RecordStore::kFileName, &status), 0);
            QCOMPARE(status.st_size, off_t{0});
            QCOMPARE(status.st_blocks, blkcnt_t{0});
        }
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
