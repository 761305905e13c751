// The score record: the first 20 bytes of NumApp.dat in the current
// directory. Every running copy reads and counts into the same file, so all
// of them see one record, live.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

// The file's layout: five little-endian signed 32-bit counters, no header.
struct ScoreRecord {
    std::int32_t runWins;      // offset 0
    std::int32_t runLosses;    // offset 4
    std::int32_t totalWins;    // offset 8
    std::int32_t totalLosses;  // offset 12
    std::int32_t winTrySum;    // offset 16
};
static_assert(sizeof(ScoreRecord) == 20);

// winTrySum / totalWins in floating point; 0.0 without wins.
double AverageTries(const ScoreRecord& record);

// Why the record lives in memory only. The store says what went wrong; the
// windows put it into words for the player.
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
        CannotLock,      // fcntl lock failed: see error
        CannotRead,      // fstat or pread failed: see error
        CannotWrite,     // pwrite failed or wrote nothing more: see error
        CannotFlush,     // fdatasync failed: see error
        FileReplaced,    // the name no longer leads to the open file
        FileShrunk,      // another program cut the file below 20 bytes
    };

    Kind kind = Kind::None;
    int error = 0;     // errno for the kinds that say "see error", else 0
    std::string path;  // NumApp.dat's absolute path, as far as it is known
};

// The calls that put a count into the file, replaceable so that tests can
// make a write or a flush fail the way a broken disk does.
struct RecordWriteCalls {
    ssize_t (*pwrite)(int fd, const void* bytes, size_t count, off_t offset);
    int (*fdatasync)(int fd);
};

class RecordStore {
public:
    static constexpr const char* kFileName = "NumApp.dat";

    RecordStore();
    explicit RecordStore(RecordWriteCalls calls);
    ~RecordStore();  // closes, like CloseRecord
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Opens NumApp.dat in the current directory, growing it to 20 bytes.
    // When that fails the run goes on with a memory-only record of zeros:
    // see persistent().
    void OpenRecord();
    // Each count is one locked write of the whole record, on the disk when
    // the call returns. A count that cannot reach the file, also one that
    // finds the lock held by someone else for seconds, goes into memory
    // instead, and the store stays memory-only from then on.
    void BeginRun();
    void CountWin(std::int32_t tries);
    void CountLoss();
    void ClearRecord();
    // Closes the file; harmless when called twice. The store then holds the
    // last values in memory only, so reading it afterwards is safe, and
    // counting goes on there without reaching the file.
    void CloseRecord();

    // Each read is of the file, so counts of other copies show at once.
    // When the file cannot be read or locked in time, the last record seen
    // stands in, and the file stays in use. All five counters are of one
    // moment.
    ScoreRecord Read() const;

    // False when the record lives in memory only; failure() then says why.
    bool persistent() const;
    const RecordFailure& failure() const;

private:
    // An open descriptor, closed with its owner.
    class File {
    public:
        File() = default;
        explicit File(int fd) : fd_(fd) {}
        ~File();
        File(File&& other) noexcept;
        File& operator=(File&& other) noexcept;

        int get() const { return fd_; }
        bool open() const { return fd_ >= 0; }

    private:
        int fd_ = -1;
    };

    // What stopped a step, or kind None when it worked.
    struct Problem {
        RecordFailure::Kind kind = RecordFailure::Kind::None;
        int error = 0;
        explicit operator bool() const { return kind != RecordFailure::Kind::None; }
    };

    using Change = void (*)(ScoreRecord& record, std::int32_t amount);

    Problem OpenFile();
    void Count(Change change, std::int32_t amount = 0);
    Problem CountIntoFile(Change change, std::int32_t amount);
    static Problem Grow(int fd);
    Problem StillOurFile() const;
    Problem WriteRecord(int fd, const ScoreRecord& record) const;
    Problem ReplaceRecord(int fd, const ScoreRecord& before, const ScoreRecord& counted) const;
    Problem WriteBytes(int fd, const ScoreRecord& record, std::size_t& written) const;
    Problem Flush(int fd) const;
    void LoseFile(Problem problem);

    RecordWriteCalls calls_;
    File file_;
    // The record without a file; with one, the last one read or counted
    // there. Reading refreshes it, hence mutable.
    mutable ScoreRecord memory_{};
    RecordFailure failure_;
};
