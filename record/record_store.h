// The score record: the first 20 bytes of NumApp.dat in the current
// directory, or in the record's folder when one is given. Every running copy
// reads and counts into the same file, so all of them see one record, live.
#pragma once

#include "record/file_descriptor.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// The file's layout: five little-endian signed 32-bit counters, no header.
struct ScoreRecord {
    std::int32_t runWins;      // offset 0
    std::int32_t runLosses;    // offset 4
    std::int32_t totalWins;    // offset 8
    std::int32_t totalLosses;  // offset 12
    std::int32_t winTrySum;    // offset 16

    bool operator==(const ScoreRecord&) const = default;
};
static_assert(sizeof(ScoreRecord) == 20);

// winTrySum / totalWins in floating point; 0.0 without wins.
double AverageTries(const ScoreRecord& record);

// What stopped the record from reaching the file. The store says what went
// wrong; the windows put it into words for the player.
struct RecordFailure {
    enum class Kind {
        None,            // the record is in the file
        NotOpened,       // OpenRecord has not run yet
        Closed,          // CloseRecord has run
        CannotOpen,      // open() failed: see error
        Directory,       // the name is a directory
        SymbolicLink,    // the name is a symbolic link
        NotRegularFile,  // a FIFO, socket or device
        HardLinked,      // the file has other names, so it is some other file too
        OtherOwner,      // the file belongs to another user
        SharedFolder,    // the record's folder is another user's and others may write to it
        CannotLock,      // fcntl lock failed: see error (EAGAIN: held by someone else)
        CannotRead,      // fstat, lstat or pread failed: see error
        CannotWrite,     // fallocate or pwrite failed or wrote nothing more: see error
        CannotFlush,     // fdatasync of the file or fsync of its folder failed: see error
        FileReplaced,    // the name no longer leads to the open file
        FileShrunk,      // another program cut the file below 20 bytes
    };

    Kind kind = Kind::None;
    int error = 0;  // errno for the kinds that say "see error", else 0

    explicit operator bool() const { return kind != Kind::None; }
};

// Takes or drops an open-file-description lock without waiting:
// fcntl(fd, F_OFD_SETLK, region).
int SetRecordLock(int fd, struct flock* region);

// The calls that put a count onto the disk, replaceable so that tests can
// make a write or a flush fail, or take long, the way a broken or slow disk
// does, or see how often a held lock is tried. `fsync` makes the file's new
// name durable in its folder.
struct RecordWriteCalls {
    ssize_t (*pwrite)(int fd, const void* bytes, size_t count, off_t offset) = ::pwrite;
    int (*fdatasync)(int fd) = ::fdatasync;
    int (*fsync)(int fd) = ::fsync;
    int (*setLock)(int fd, struct flock* region) = SetRecordLock;
};

// Changes of this copy's that a write to the file was tried for and did not
// manage: the rounds counted, and whether a clear is among them.
struct UnsavedChanges {
    int rounds = 0;
    bool clear = false;

    bool any() const { return rounds > 0 || clear; }
};

// When a change goes to the file: at once, or once the window shows it.
// A change made AfterPaint waits for the window's WritePending after its
// paint; a Read, a CloseRecord or any later write takes it at the latest.
enum class RecordWrite { Now, AfterPaint };

class RecordStore {
public:
    static constexpr const char* kFileName = "NumApp.dat";
    // The longest a count or a read waits for another program's lock, on the
    // window's thread. Changes that cannot wait longer stay pending, so a
    // longer wait would buy nothing.
    static constexpr std::chrono::milliseconds kLockPatience{250};
    // Between two tries of a lock held by someone else, so that a wait
    // sleeps instead of spinning on the window's thread.
    static constexpr std::chrono::milliseconds kLockRetryPause{5};

    explicit RecordStore(RecordWriteCalls calls = {}, std::chrono::milliseconds lockPatience = kLockPatience);
    ~RecordStore();  // closes, like CloseRecord
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Opens NumApp.dat in the current directory (or in the folder given to
    // UseFolder), making it (mode 0600) when
    // it is missing; the next write grows it to 20 bytes. When the name is
    // not the player's own file the run goes on with a memory-only record
    // of zeros: see persistent().
    void OpenRecord();
    // For a run whose record has no place to be kept: every later
    // OpenRecord opens no file and leaves the store memory-only, with `why`
    // as its failure() and `path` as its path().
    void RefuseFile(RecordFailure why, std::string path);
    // Keeps NumApp.dat in the open folder `folderFd` (whose path is
    // `folderPath`) instead of the current directory, found relative to the
    // descriptor, which the store takes over and closes.
    void UseFolder(int folderFd, const std::string& folderPath);

    // Each change is kept as pending first, then written to the file in one
    // locked write, on the disk when the call returns. A change the file
    // cannot take now (the lock held elsewhere, a full or failing disk)
    // stays pending and goes with the next write, so nothing is lost while
    // the file is the player's; once it is not (deleted, replaced, cut
    // short, hard-linked, given away), the store is memory-only for good.
    void BeginRun(RecordWrite when = RecordWrite::Now);
    void CountWin(std::int32_t tries, RecordWrite when = RecordWrite::Now);
    void CountLoss(RecordWrite when = RecordWrite::Now);
    void ClearRecord();

    // Tries to write what is pending: changes made AfterPaint, or ones the
    // file could not take before.
    void WritePending();

    // Writes what is pending, then closes the file; harmless when called
    // twice. The store then holds the last values in memory only, so
    // reading it afterwards is safe, and counting goes on there.
    void CloseRecord();

    // The record of one moment with this copy's pending changes in it. It
    // is read from the file, so counts of other copies show at once, after
    // the pending changes are written. When the file cannot be locked or
    // read in time, the last record read stands in for it.
    ScoreRecord Read();

    // False when the record lives in memory only; failure() then says why.
    bool persistent() const;
    // Why the last write did not reach the file, or why the record is in
    // memory only; kind None after a write that did.
    const RecordFailure& failure() const;
    // What the file has not taken yet although it was tried; kept after a
    // loss or a close, for what they failed to write.
    const UnsavedChanges& waiting() const;
    // What this run counted for a file it then gave up: the changes that
    // were waiting when it went and every one made after, in memory only.
    const UnsavedChanges& lost() const;
    // Whether changes are pending that the file has not taken yet.
    bool unwritten() const;
    // NumApp.dat's absolute path, as far as it is known.
    const std::string& path() const;

private:
    // What one counter has to undergo: first set to 0 or not, then added to.
    struct CounterChange {
        bool reset = false;
        std::int64_t add = 0;
        bool operator==(const CounterChange&) const = default;
    };

    // This copy's changes that the file does not hold yet, as what they do
    // to each counter, so that they apply to whatever the file holds when
    // it is free; and the work a write still owes the file.
    struct Pending {
        std::array<CounterChange, 5> counters{};  // in the record's order
        int rounds = 0;
        bool clear = false;
        bool checkFile = false;   // length and try sum unchecked since the open
        bool syncFile = false;    // grown, not flushed yet
        bool syncFolder = false;  // made, its name not flushed yet

        bool changes() const;  // to any counter
        bool due() const;      // changes, or work the file is owed
        ScoreRecord AppliedTo(const ScoreRecord& record) const;
    };

    RecordFailure OpenFile();
    int Folder() const;
    void Change(void (*change)(Pending& pending, std::int32_t amount), std::int32_t amount = 0,
                RecordWrite when = RecordWrite::Now);
    void KeepLost();
    void TryWrite();
    RecordFailure WriteUnderLock();
    RecordFailure GrowIfShort(const struct stat& opened);
    RecordFailure StillOurFile(struct stat& opened) const;
    RecordFailure ReplaceRecord(const ScoreRecord& before, const ScoreRecord& counted);
    RecordFailure WriteBytes(const ScoreRecord& record, std::size_t& written) const;
    RecordFailure Flush() const;
    RecordFailure SyncFolder() const;
    void KeepWhatReachedTheFile(const ScoreRecord& before, const ScoreRecord& counted);
    void RefreshFromFile(std::chrono::milliseconds patience);
    ScoreRecord Shown() const;
    void LoseFile(RecordFailure failure);
    void StopWriting();

    RecordWriteCalls calls_;
    std::chrono::milliseconds lockPatience_;
    FileDescriptor file_;
    FileDescriptor folder_;   // not open: the current directory
    std::string folderPath_;  // the folder's path, when one is given
    // The record without a file; with one, the last one read or written
    // there, to which the pending changes still apply.
    ScoreRecord memory_{};
    Pending pending_;
    UnsavedChanges waiting_;
    UnsavedChanges lost_;
    bool fileLost_ = false;  // the file was given up during the run
    bool holding_ = false;
    bool grown_ = false;  // the file has been seen whole, so shorter means cut
    RecordFailure failure_;
    std::string path_;
    RecordFailure refusal_;  // kind None: OpenRecord opens the file
    std::string refusedPath_;
};
