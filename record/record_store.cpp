#include "record_store.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <limits>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The record is read and written as the struct's own bytes, which are the
// file's little-endian counters only on a little-endian host.
static_assert(std::endian::native == std::endian::little);

namespace {

using Kind = RecordFailure::Kind;

constexpr std::size_t kRecordSize = sizeof(ScoreRecord);

// Counters stop at the ends of their range instead of wrapping round.
void Add(std::int32_t& counter, std::int32_t amount)
{
    constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
    counter = static_cast<std::int32_t>(std::clamp(std::int64_t{counter} + amount, kLowest, kHighest));
}

// How long a count or a read waits for the lock. Another copy of the game
// holds it only for one 20-byte write and its flush, so this is ample for
// them; a program that keeps the lock (any user who may read the file can
// take a read lock) then costs the game this long, not its life.
constexpr auto kLockPatience = std::chrono::seconds(2);
constexpr auto kLockRetryPause = std::chrono::milliseconds(5);

// Holds an open-file-description lock on the record's 20 bytes for its
// lifetime. Such a lock belongs to the descriptor, not to the process, so it
// also keeps apart the stores of one process, and it goes with the
// descriptor however the process ends. The kernel offers no timed wait for
// it, so the lock is tried again after short pauses until the patience runs
// out; a lock still held by someone else then fails with EAGAIN.
class RecordLock {
public:
    RecordLock(int fd, short type) : fd_(fd)
    {
        const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
        struct flock region = Region(type);
        while (::fcntl(fd_, F_OFD_SETLK, &region) != 0) {
            if (errno == EINTR) {
                continue;
            }
            // Systems answer a held lock with either error; one says it.
            const bool heldElsewhere = errno == EAGAIN || errno == EACCES;
            if (!heldElsewhere || std::chrono::steady_clock::now() >= deadline) {
                error_ = heldElsewhere ? EAGAIN : errno;
                return;
            }
            std::this_thread::sleep_for(kLockRetryPause);
        }
    }
    ~RecordLock()
    {
        if (error_ == 0) {
            struct flock region = Region(F_UNLCK);
            ::fcntl(fd_, F_OFD_SETLK, &region);
        }
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    int error() const { return error_; }

private:
    static struct flock Region(short type)
    {
        struct flock region {};
        region.l_type = type;
        region.l_whence = SEEK_SET;
        region.l_start = 0;
        region.l_len = kRecordSize;
        return region;
    }

    int fd_;
    int error_ = 0;
};

// Reads up to the record's 20 bytes into `record`, whose bytes past the end
// of a shorter file stay as they were. Returns how many bytes the file had,
// or -1 with errno set.
ssize_t ReadRecord(int fd, ScoreRecord& record)
{
    auto* bytes = reinterpret_cast<char*>(&record);
    std::size_t done = 0;
    while (done < kRecordSize) {
        const ssize_t count = ::pread(fd, bytes + done, kRecordSize - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(done);
}

std::string AbsolutePath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(RecordStore::kFileName, error);
    return error ? RecordStore::kFileName : path.string();
}

}  // namespace

RecordStore::File::~File()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

RecordStore::File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RecordStore::File& RecordStore::File::operator=(File&& other) noexcept
{
    File old(std::exchange(fd_, std::exchange(other.fd_, -1)));
    return *this;
}

RecordStore::RecordStore() : RecordStore(RecordWriteCalls{::pwrite, ::fdatasync}) {}

RecordStore::RecordStore(RecordWriteCalls calls) : calls_(calls), failure_{Kind::NotOpened, 0, {}} {}

RecordStore::~RecordStore() = default;

void RecordStore::OpenRecord()
{
    CloseRecord();
    memory_ = {};
    failure_ = {Kind::None, 0, AbsolutePath()};
    if (const Problem problem = OpenFile()) {
        LoseFile(problem);
    }
}

// Opens the file, makes it at least 20 bytes long and corrects a try sum
// that has no wins behind it, all under the lock, so that a copy counting at
// the same moment is neither overwritten with zeros nor undone.
RecordStore::Problem RecordStore::OpenFile()
{
    // O_NOFOLLOW keeps a planted symlink from redirecting our writes, and
    // O_NONBLOCK keeps a FIFO under the name from hanging the open. The flag
    // has no effect on the regular files that get past fstat, so it stays.
    File file(::open(kFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!file.open()) {
        switch (errno) {
        case ELOOP:
            return {Kind::SymbolicLink};
        case EISDIR:
            return {Kind::Directory};
        default:
            return {Kind::CannotOpen, errno};
        }
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return {Kind::CannotRead, errno};
    }
    if (!S_ISREG(status.st_mode)) {
        return {Kind::NotRegularFile};
    }
    // Writing through one name of several would change some other file too;
    // a file of another user's may be theirs to change under us at will.
    if (status.st_nlink > 1) {
        return {Kind::HardLinked};
    }
    if (status.st_uid != ::geteuid()) {
        return {Kind::OtherOwner};
    }

    const RecordLock lock(file.get(), F_WRLCK);
    if (lock.error() != 0) {
        return {Kind::CannotLock, lock.error()};
    }
    ScoreRecord record{};
    const ssize_t found = ReadRecord(file.get(), record);
    if (found < 0) {
        return {Kind::CannotRead, errno};
    }
    const bool shortFile = found < static_cast<ssize_t>(kRecordSize);
    if (shortFile) {
        if (const Problem problem = Grow(file.get())) {
            return problem;
        }
    }
    // A try sum without any win can only come from a damaged file.
    const bool damaged = record.totalWins == 0 && record.winTrySum != 0;
    if (damaged) {
        record.winTrySum = 0;
    }
    if (shortFile || damaged) {
        if (const Problem problem = WriteRecord(file.get(), record)) {
            return problem;
        }
    }
    memory_ = record;
    file_ = std::move(file);
    return {};
}

void RecordStore::BeginRun()
{
    Count([](ScoreRecord& record, std::int32_t) {
        record.runWins = 0;
        record.runLosses = 0;
    });
}

void RecordStore::CountWin(std::int32_t tries)
{
    Count(
        [](ScoreRecord& record, std::int32_t triesUsed) {
            Add(record.runWins, 1);
            Add(record.totalWins, 1);
            Add(record.winTrySum, triesUsed);
        },
        tries);
}

void RecordStore::CountLoss()
{
    Count([](ScoreRecord& record, std::int32_t) {
        Add(record.runLosses, 1);
        Add(record.totalLosses, 1);
    });
}

void RecordStore::ClearRecord()
{
    Count([](ScoreRecord& record, std::int32_t) { record = {}; });
}

double AverageTries(const ScoreRecord& record)
{
    return record.totalWins == 0 ? 0.0 : static_cast<double>(record.winTrySum) / record.totalWins;
}

void RecordStore::CloseRecord()
{
    if (!persistent()) {
        return;
    }
    memory_ = Read();
    file_ = File();
    failure_.kind = Kind::Closed;
    failure_.error = 0;
}

bool RecordStore::persistent() const
{
    return file_.open();
}

const RecordFailure& RecordStore::failure() const
{
    return failure_;
}

void RecordStore::Count(Change change, std::int32_t amount)
{
    if (!persistent()) {
        change(memory_, amount);
        return;
    }
    if (const Problem problem = CountIntoFile(change, amount)) {
        LoseFile(problem);
    }
}

// One read-modify-write under the lock. memory_ ends up with the counted
// record either way: built on the file's record when that could be read, on
// the last one seen otherwise, so the run carries on from there.
RecordStore::Problem RecordStore::CountIntoFile(Change change, std::int32_t amount)
{
    const RecordLock lock(file_.get(), F_WRLCK);
    Problem problem{lock.error() == 0 ? Kind::None : Kind::CannotLock, lock.error()};
    if (!problem) {
        problem = StillOurFile();
    }
    if (!problem) {
        ScoreRecord record{};
        const ssize_t found = ReadRecord(file_.get(), record);
        if (found < 0) {
            problem = {Kind::CannotRead, errno};
        } else if (found < static_cast<ssize_t>(kRecordSize)) {
            problem = {Kind::FileShrunk};
        } else {
            memory_ = record;
        }
    }
    const ScoreRecord before = memory_;
    change(memory_, amount);
    if (!problem) {
        problem = ReplaceRecord(file_.get(), before, memory_);
    }
    return problem;
}

// Whether NumApp.dat is still the file this store opened: not deleted, not
// replaced by another file or link, not cut short. Counting into a file
// that is no longer there would lose the count without a trace.
RecordStore::Problem RecordStore::StillOurFile() const
{
    struct stat named {};
    if (::lstat(kFileName, &named) != 0) {
        const bool gone = errno == ENOENT || errno == ENOTDIR;
        return gone ? Problem{Kind::FileReplaced} : Problem{Kind::CannotRead, errno};
    }
    struct stat opened {};
    if (::fstat(file_.get(), &opened) != 0) {
        return {Kind::CannotRead, errno};
    }
    if (opened.st_nlink < 1 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        return {Kind::FileReplaced};
    }
    if (opened.st_size < static_cast<off_t>(kRecordSize)) {
        return {Kind::FileShrunk};
    }
    return {};
}

// Makes the disk space for all 20 bytes before anything is written, so a
// full disk or a file size limit shows here, at open, and leaves the file as
// it was: the space comes whole or not at all.
RecordStore::Problem RecordStore::Grow(int fd)
{
    int error = 0;
    while ((error = ::posix_fallocate(fd, 0, kRecordSize)) == EINTR) {
    }
    return error == 0 ? Problem{} : Problem{Kind::CannotWrite, error};
}

// The whole record in one write, then onto the disk before the count counts.
RecordStore::Problem RecordStore::WriteRecord(int fd, const ScoreRecord& record) const
{
    std::size_t written = 0;
    const Problem problem = WriteBytes(fd, record, written);
    return problem ? problem : Flush(fd);
}

// Writes `counted` over `before`, the file's record. A write that stops part
// way leaves a record counted in some fields and not in others, so the old
// bytes are put back then, as far as the disk lets them; the count is
// reported lost either way.
RecordStore::Problem RecordStore::ReplaceRecord(int fd, const ScoreRecord& before, const ScoreRecord& counted) const
{
    std::size_t written = 0;
    const Problem problem = WriteBytes(fd, counted, written);
    if (!problem) {
        return Flush(fd);
    }
    if (written > 0) {
        std::size_t restored = 0;
        WriteBytes(fd, before, restored);
        if (restored > 0) {
            Flush(fd);
        }
    }
    return problem;
}

// Writes the record's bytes, taking short writes as they come; `written`
// says how many reached the file, also when a later part failed.
RecordStore::Problem RecordStore::WriteBytes(int fd, const ScoreRecord& record, std::size_t& written) const
{
    const auto* bytes = reinterpret_cast<const char*>(&record);
    while (written < kRecordSize) {
        const ssize_t count =
            calls_.pwrite(fd, bytes + written, kRecordSize - written, static_cast<off_t>(written));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return {Kind::CannotWrite, count < 0 ? errno : 0};
        }
        written += static_cast<std::size_t>(count);
    }
    return {};
}

RecordStore::Problem RecordStore::Flush(int fd) const
{
    while (calls_.fdatasync(fd) != 0) {
        if (errno != EINTR) {
            return {Kind::CannotFlush, errno};
        }
    }
    return {};
}

// The file's record under a shared lock, so that a count in progress in
// another copy is seen whole or not at all. Each record read in full is
// kept: without a file, or when it cannot be locked or read in full, the
// last record seen stands in for it, and a store that loses its file goes
// on from there, with the other copies' counts it has shown.
ScoreRecord RecordStore::Read() const
{
    if (!persistent()) {
        return memory_;
    }
    const RecordLock lock(file_.get(), F_RDLCK);
    ScoreRecord record{};
    if (lock.error() == 0 && ReadRecord(file_.get(), record) == static_cast<ssize_t>(kRecordSize)) {
        memory_ = record;
    }
    return memory_;
}

void RecordStore::LoseFile(Problem problem)
{
    file_ = File();
    failure_.kind = problem.kind;
    failure_.error = problem.error;
}
