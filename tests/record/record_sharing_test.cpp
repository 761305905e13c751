// Several running copies, each a process with a store of its own, sharing
// the one record file live.
#include "record/record_store.h"
#include "child_process.h"
#include "tests/support/record_file.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <memory>
#include <vector>

#include <linux/magic.h>
#include <sys/vfs.h>

namespace {

bool OnTmpfs(const QString& path)
{
    struct statfs status {};
    return ::statfs(path.toLocal8Bit().constData(), &status) == 0 && status.f_type == TMPFS_MAGIC;
}

}  // namespace

class RecordSharingTest : public ScratchDirTest {
    Q_OBJECT

private slots:
    // Copies counting at the same moment must lose no count: each one's
    // read-modify-write has to be atomic on the shared bytes. Many counts on
    // tmpfs, where a flush costs nothing, test that; a few on the disk test
    // it with the flush in between.
    void simultaneousCountsAreAllKept_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("winsEach");
        QTest::newRow("tmpfs") << "/dev/shm" << 10000;
        // Next to the test program: the build tree is on a real disk.
        QTest::newRow("disk") << QCoreApplication::applicationDirPath() << 30;
    }
    void simultaneousCountsAreAllKept()
    {
        QFETCH(QString, parent);
        QFETCH(int, winsEach);
        if (QString(QTest::currentDataTag()) == "tmpfs")
            QVERIFY2(OnTmpfs(parent), "no tmpfs at /dev/shm");
        const ScratchDir scratch(parent);
        QVERIFY(scratch.entered());
        constexpr int kCopies = 8;
        const int trySumEach = winsEach / 10 * 55;  // tries cycle through 1..10
        Pipe startGate;
        Pipe ready;
        QVERIFY(startGate.ok() && ready.ok());

        std::vector<std::unique_ptr<ChildProcess>> copies;
        for (int i = 0; i < kCopies; ++i) {
            copies.push_back(std::make_unique<ChildProcess>([&] {
                RecordStore store;
                store.OpenRecord();
                ready.Send(store.persistent() ? 'R' : 'F');
                if (startGate.Receive() != 'G') {
                    return 1;
                }
                for (int win = 0; win < winsEach; ++win) {
                    store.CountWin(1 + win % 10);
                }
                return 0;
            }));
            QVERIFY(copies.back()->started());
        }
        // Every copy has opened the file before any starts counting.
        for (int i = 0; i < kCopies; ++i) {
            QCOMPARE(ready.Receive(), 'R');
        }
        for (int i = 0; i < kCopies; ++i) {
            QVERIFY(startGate.Send('G'));
        }
        for (const auto& copy : copies) {
            QCOMPARE(copy->Wait(), 0);
        }

        const int wins = kCopies * winsEach;
        QCOMPARE(ReadFileBytes(), EncodeRecord({wins, 0, wins, 0, kCopies * trySumEach}));
    }

    // A copy killed at any moment leaves a whole record: the one before its
    // last count or the one after it, never a win counted in one field and
    // not yet in the next.
    void killedWriterLeavesAWholeRecord()
    {
        // Faster counting on tmpfs, so the kills land at more points.
        std::optional<ScratchDir> onTmpfs;
        if (OnTmpfs("/dev/shm")) {
            onTmpfs.emplace("/dev/shm");
            QVERIFY(onTmpfs->entered());
        }
        for (int round = 0; round < 20; ++round) {
            QVERIFY(WriteFileBytes(QByteArray(20, '\0')));
            Pipe started;
            QVERIFY(started.ok());
            ChildProcess copy([&] {
                RecordStore store;
                store.OpenRecord();
                store.BeginRun();
                for (int win = 0;; ++win) {
                    store.CountWin(1 + win % 10);
                    store.CountLoss();
                    if (win == 0) {
                        started.Send(store.persistent() ? 'S' : 'F');
                    }
                }
                return 0;
            });
            QVERIFY(copy.started());
            QCOMPARE(started.Receive(), 'S');
            // Kill it a little later each round, so it dies at other points.
            ::usleep(static_cast<useconds_t>(round * 150));
            copy.Kill();
            QCOMPARE(copy.Wait(), -SIGKILL);

            const QByteArray bytes = ReadFileBytes();
            QCOMPARE(bytes.size(), 20);
            const RecordCounters counters = DecodeRecord(bytes);
            const std::int32_t wins = counters.totalWins;
            QVERIFY(wins >= 1);
            std::int32_t trySum = 0;
            for (int win = 0; win < wins; ++win) {
                trySum += 1 + win % 10;
            }
            QCOMPARE(counters.runWins, wins);
            QCOMPARE(counters.runLosses, counters.totalLosses);
            QVERIFY2(counters.totalLosses == wins || counters.totalLosses == wins - 1, bytes.toHex().constData());
            QCOMPARE(counters.winTrySum, trySum);

            // The lock died with the copy: the next one counts at once.
            RecordStore next;
            next.OpenRecord();
            next.CountLoss();
            QVERIFY2(next.persistent(), Describe(next.failure()).constData());
        }
    }

    // Nothing is left to write when a copy dies: the count was in the
    // file when the call returned.
    void killedCopyLeavesItsCount()
    {
        QVERIFY(WriteFileBytes(EncodeRecord({0, 0, 2, 3, 9})));
        Pipe counted;
        QVERIFY(counted.ok());
        ChildProcess copy([&] {
            RecordStore store;
            store.OpenRecord();
            store.CountWin(6);
            store.CountLoss();
            counted.Send(store.persistent() ? 'C' : 'F');
            for (;;) {
                ::pause();
            }
            return 0;
        });
        QVERIFY(copy.started());
        QCOMPARE(counted.Receive(), 'C');
        copy.Kill();
        QCOMPARE(copy.Wait(), -SIGKILL);

        QCOMPARE(ReadFileBytes(), EncodeRecord({1, 1, 3, 4, 15}));
    }

    // Two open stores, neither reopened: each sees what the other counts,
    // and either copy's BeginRun clears the shared this-run counters.
    void twoCopiesSeeEachOtherLive()
    {
        RecordStore mine;
        mine.OpenRecord();
        QVERIFY2(mine.persistent(), Describe(mine.failure()).constData());
        Pipe toTest;
        Pipe toCopy;
        QVERIFY(toTest.ok() && toCopy.ok());

        ChildProcess copy([&] {
            RecordStore theirs;
            theirs.OpenRecord();
            theirs.CountWin(3);
            toTest.Send(theirs.persistent() ? 'W' : 'F');
            if (toCopy.Receive() != 'L') {
                return 1;
            }
            const ScoreRecord seen = theirs.Read();
            return seen == ScoreRecord{0, 0, 1, 1, 3} && AverageTries(seen) == 3.0 ? 0 : 2;
        });
        QVERIFY(copy.started());

        QCOMPARE(toTest.Receive(), 'W');
        QCOMPARE(CountersOf(mine), (RecordCounters{1, 0, 1, 0, 3}));
        mine.CountLoss();
        mine.BeginRun();
        QVERIFY(toCopy.Send('L'));
        QCOMPARE(copy.Wait(), 0);
    }
};

NUMAPP_TEST_MAIN(QCoreApplication, RecordSharingTest)
#include "record_sharing_test.moc"
