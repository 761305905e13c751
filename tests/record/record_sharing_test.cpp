// Several running copies, each a process with a store of its own, sharing
// the one record file live.
#include "record_store.h"
#include "child_process.h"
#include "record_file.h"
#include "scratch_dir.h"
#include "test_main.h"

#include <QtTest>

#include <memory>
#include <vector>

class RecordSharingTest : public ScratchDirTest {
    Q_OBJECT

private slots:
    // Copies counting at the same moment must lose no count: each one's
    // read-modify-write has to be atomic on the shared bytes.
    void simultaneousCountsAreAllKept()
    {
        constexpr int kCopies = 8;
        constexpr int kWinsEach = 10000;
        constexpr int kTrySumEach = kWinsEach / 10 * 55;  // tries cycle through 1..10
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
                for (int win = 0; win < kWinsEach; ++win) {
                    store.CountWin(1 + win % 10);
                }
                return 0;
            }));
            QVERIFY(copies.back()->started());
        }
        // Every copy has mapped the file before any starts counting.
        for (int i = 0; i < kCopies; ++i) {
            QCOMPARE(ready.Receive(), 'R');
        }
        for (int i = 0; i < kCopies; ++i) {
            QVERIFY(startGate.Send('G'));
        }
        for (const auto& copy : copies) {
            QCOMPARE(copy->Wait(), 0);
        }

        constexpr int kWins = kCopies * kWinsEach;
        QCOMPARE(ReadFileBytes(), EncodeRecord({kWins, 0, kWins, 0, kCopies * kTrySumEach}));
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
        QVERIFY2(mine.persistent(), mine.failure().c_str());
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
            const bool seen = theirs.totalLosses() == 1 && theirs.runLosses() == 0 && theirs.runWins() == 0 &&
                              theirs.totalWins() == 1 && theirs.AverageTries() == 3.0;
            return seen ? 0 : 2;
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
