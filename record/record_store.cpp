#include "record/record_store.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <thread>
#include <utility>

#include <fcntl.h>

// The record is read and written as the struct's own bytes, which are the
// file's little-endian counters only on a little-endian host.
static_assert(std::endian::native == std::endian::little);

namespace {

using Kind = RecordFailure::Kind;

constexpr std::size_t kRecordSize = sizeof(ScoreRecord);

// The counters in the record's order, as the pending changes list them.
constexpr std::array<std::int32_t ScoreRecord::*, 5> kCounters = {
    &ScoreRecord::runWins, &ScoreRecord::runLosses, &ScoreRecord::totalWins,
    &ScoreRecord::totalLosses, &ScoreRecord::winTrySum,
};
enum Counter { kRunWins, kRunLosses, kTotalWins, kTotalLosses, kWinTrySum };

// A call interrupted by a signal is made again, but not for ever: under a
// storm of signals it gives up with EINTR, and what it was to write stays
// pending for the next write.
constexpr int kInterruptedTries = 16;

constexpr auto kLockRetryPause = RecordStore::kLockRetryPause;

// Counters stop at the ends of their range instead of wrapping round.
std::int32_t Saturated(std::int64_t value)
{
    constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, kLowest, kHighest));
}

// A try sum without any win can only come from a damaged file.
ScoreRecord WithoutLoneTrySum(ScoreRecord record)
{
    if (record.totalWins == 0)
        record.winTrySum = 0;
    return record;
}

// A count below 0 can only come from a damaged file too: it is shown as 0,
// and the next change of that counter counts from 0.
std::int32_t CountedFrom(std::int32_t counter)
{
    return std::max(counter, std::int32_t{0});
}

ScoreRecord AsShown(ScoreRecord record)
{
    for (const auto counter : kCounters)
        record.*counter = CountedFrom(record.*counter);
    return WithoutLoneTrySum(record);
}

// An open-file-description lock on the record's 20 bytes, held for the
// object's life. Such a lock belongs to the open file, not to the process:
// two stores of one process keep each other out as two processes do, and
// it goes when the descriptor is closed, however the process ends. It also
// conflicts with the classic fcntl locks other programs take (not with
// flock, which is another kind of lock). The kernel offers no timed wait
// for it, so the lock is tried again after short pauses until `patience`
// has passed; a patience of 0 tries once. A lock still held by someone else
// then fails with EAGAIN.
class RecordLock {
public:
    RecordLock(int fd, short type, std::chrono::milliseconds patience, int (*setLock)(int, struct flock*))
        : fd_(fd), setLock_(setLock)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        struct flock region = Region(type);
        int interrupted = 0;
        while (setLock_(fd_, &region) != 0) {
            // Systems answer a held lock with either error; one says it.
            const bool heldElsewhere = errno == EAGAIN || errno == EACCES;
            const bool again = heldElsewhere || (errno == EINTR && ++interrupted < kInterruptedTries);
            const auto now = std::chrono::steady_clock::now();
            if (!again || now >= deadline) {
                error_ = heldElsewhere ? EAGAIN : errno;
                return;
            }
            if (heldElsewhere)
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kLockRetryPause, deadline - now));
        }
    }
    ~RecordLock()
    {
        if (error_ == 0) {
            struct flock region = Region(F_UNLCK);
            setLock_(fd_, &region);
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
    int (*setLock_)(int, struct flock*);
    int error_ = 0;
};

// Calls `call` again while a signal interrupts it, up to kInterruptedTries.
template <typename Call>
auto RetryInterrupted(Call call)
{
    auto result = call();
    for (int tries = 1; result < 0 && errno == EINTR && tries < kInterruptedTries; ++tries)
        result = call();
    return result;
}

// Reads up to the record's 20 bytes into `record`, whose bytes past the end
// of a shorter file stay as they were. Returns how many bytes the file had,
// or -1 with errno set.
ssize_t ReadRecord(int fd, ScoreRecord& record)
{
    auto* bytes = reinterpret_cast<char*>(&record);
    std::size_t done = 0;
    while (done < kRecordSize) {
        const ssize_t count = RetryInterrupted(
            [&] { return ::pread(fd, bytes + done, kRecordSize - done, static_cast<off_t>(done)); });
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(done);
}

bool ReadWhole(int fd, ScoreRecord& record)
{
    return ReadRecord(fd, record) == static_cast<ssize_t>(kRecordSize);
}

// Opens the record for reading and writing, making it when it is missing;
// `made` says whether it did. A new record is the player's own: mode 0600.
// O_NOFOLLOW keeps a planted symlink from redirecting our writes, and
// O_NONBLOCK keeps a FIFO under the name from hanging the open; the flag has
// no effect on the regular files that get past fstat, so it stays.
int OpenOrMake(int folder, bool& made)
{
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // Twice, for a name that goes between the two opens.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::openat(folder, RecordStore::kFileName, kFlags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST) {
            made = fd >= 0;
            return fd;
        }
        const int existing = ::openat(folder, RecordStore::kFileName, kFlags);
        if (existing >= 0 || errno != ENOENT)
            return existing;
    }
    return -1;
}

std::string AbsolutePath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(RecordStore::kFileName, error);
    return error ? RecordStore::kFileName : path.string();
}

// The failures after which NumApp.dat is no longer the player's record.
// Every other one (a lock, a full or failing disk, a signal storm) may pass,
// so the changes it stopped wait for the next write.
bool FileGone(Kind kind)
{
    return kind == Kind::FileReplaced || kind == Kind::FileShrunk || kind == Kind::HardLinked ||
           kind == Kind::OtherOwner;
}

// Writing through one name of several would change some other file too;
// a file of another user's may be theirs to change under us at will.
RecordFailure SharedWithOthers(const struct stat& status)
{
    if (status.st_nlink > 1)
        return {Kind::HardLinked};
    if (status.st_uid != ::geteuid())
        return {Kind::OtherOwner};
    return {};
}

}  // namespace

int SetRecordLock(int fd, struct flock* region)
{
    return ::fcntl(fd, F_OFD_SETLK, region);
}

bool RecordStore::Pending::changes() const
{
    return std::any_of(counters.begin(), counters.end(),
                       [](const CounterChange& change) { return change != CounterChange{}; });
}

bool RecordStore::Pending::due() const
{
    return changes() || checkFile || syncFile || syncFolder;
}

ScoreRecord RecordStore::Pending::AppliedTo(const ScoreRecord& record) const
{
    ScoreRecord changed = record;
    for (std::size_t i = 0; i < kCounters.size(); ++i) {
        const CounterChange& change = counters[i];
        std::int32_t& counter = changed.*kCounters[i];
        if (change != CounterChange{})
            counter = Saturated((change.reset ? 0 : std::int64_t{CountedFrom(counter)}) + change.add);
    }
    return changed;
}

RecordStore::RecordStore(RecordWriteCalls calls, std::chrono::milliseconds lockPatience)
    : calls_(calls), lockPatience_(lockPatience), failure_{Kind::NotOpened}, path_(kFileName)
{
}

RecordStore::~RecordStore()
{
    CloseRecord();
}

void RecordStore::OpenRecord()
{
    CloseRecord();
    memory_ = {};
    pending_ = {};
    waiting_ = {};
    lost_ = {};
    fileLost_ = false;
    holding_ = false;
    grown_ = false;
    if (refusal_) {
        failure_ = refusal_;
        path_ = refusedPath_;
        return;
    }
    path_ = folder_.open() ? folderPath_ + '/' + kFileName : AbsolutePath();
    failure_ = OpenFile();
}

void RecordStore::UseFolder(int folderFd, const std::string& folderPath)
{
    folder_ = FileDescriptor(folderFd);
    folderPath_ = folderPath;
}

int RecordStore::Folder() const
{
    return folder_.open() ? folder_.get() : AT_FDCWD;
}

void RecordStore::RefuseFile(RecordFailure why, std::string path)
{
    refusal_ = why;
    refusedPath_ = std::move(path);
}

// Only opens and checks the name: the length, the try sum and the run's
// start are the next write's, under the lock, so that a copy counting at
// the same moment is neither overwritten nor undone, and the open never
// waits for another program's lock.
RecordFailure RecordStore::OpenFile()
{
    bool made = false;
    FileDescriptor file(OpenOrMake(Folder(), made));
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
    if (::fstat(file.get(), &status) != 0)
        return {Kind::CannotRead, errno};
    if (!S_ISREG(status.st_mode))
        return {Kind::NotRegularFile};
    if (const RecordFailure shared = SharedWithOthers(status))
        return shared;
    file_ = std::move(file);
    grown_ = status.st_size >= static_cast<off_t>(kRecordSize);
    pending_.checkFile = true;
    pending_.syncFolder = made;
    return {};
}

// A pending BeginRun or ClearRecord sets its counters to 0 when it reaches
// the file, whatever the file holds then, and the changes made after it add
// to that 0; a count adds to whatever the file holds, other copies' counts
// included. So each copy's changes take effect in the file at the moment
// they reach it, in one write, as if made then: a count is neither lost nor
// counted twice, and another copy's counts are only ever cleared by a clear
// that reaches the file after them.
void RecordStore::BeginRun(RecordWrite when)
{
    Change(
        [](Pending& pending, std::int32_t) {
            pending.counters[kRunWins] = {true, 0};
            pending.counters[kRunLosses] = {true, 0};
        },
        0, when);
}

void RecordStore::CountWin(std::int32_t tries, RecordWrite when)
{
    Change(
        [](Pending& pending, std::int32_t triesUsed) {
            pending.counters[kRunWins].add += 1;
            pending.counters[kTotalWins].add += 1;
            pending.counters[kWinTrySum].add += triesUsed;
            ++pending.rounds;
        },
        tries, when);
}

void RecordStore::CountLoss(RecordWrite when)
{
    Change(
        [](Pending& pending, std::int32_t) {
            pending.counters[kRunLosses].add += 1;
            pending.counters[kTotalLosses].add += 1;
            ++pending.rounds;
        },
        0, when);
}

// The rounds counted before a clear are cleared with the record, so only
// the clear is left to save.
void RecordStore::ClearRecord()
{
    Change([](Pending& pending, std::int32_t) {
        pending.counters.fill({true, 0});
        pending.rounds = 0;
        pending.clear = true;
    });
}

void RecordStore::WritePending()
{
    TryWrite();
}

double AverageTries(const ScoreRecord& record)
{
    return record.totalWins == 0 ? 0.0 : static_cast<double>(record.winTrySum) / record.totalWins;
}

void RecordStore::CloseRecord()
{
    if (!persistent())
        return;
    TryWrite();
    if (!persistent())
        return;
    if (!waiting_.any())
        failure_ = {Kind::Closed};
    StopWriting();
}

ScoreRecord RecordStore::Read()
{
    if (persistent()) {
        if (pending_.due())
            TryWrite();
        else
            RefreshFromFile(lockPatience_);
    }
    return Shown();
}

bool RecordStore::persistent() const
{
    return file_.open();
}

const RecordFailure& RecordStore::failure() const
{
    return failure_;
}

const UnsavedChanges& RecordStore::waiting() const
{
    return waiting_;
}

const UnsavedChanges& RecordStore::lost() const
{
    return lost_;
}

bool RecordStore::unwritten() const
{
    return persistent() && pending_.due();
}

const std::string& RecordStore::path() const
{
    return path_;
}

void RecordStore::Change(void (*change)(Pending& pending, std::int32_t amount), std::int32_t amount,
                         RecordWrite when)
{
    if (when == RecordWrite::AfterPaint)
        holding_ = true;
    change(pending_, amount);
    if (!persistent()) {
        if (fileLost_)
            KeepLost();
        memory_ = Shown();
        pending_ = {};
    } else if (!holding_) {
        TryWrite();
    }
}

// A change made in memory after the file was given up is one more the run
// could not save; a clear takes the rounds before it with the record.
void RecordStore::KeepLost()
{
    if (pending_.clear)
        lost_ = {pending_.rounds, true};
    else
        lost_.rounds += pending_.rounds;
}

// One attempt to write what is pending. A failure that may pass leaves it
// pending for the next attempt; a file that is no longer the player's
// record is given up, and the store is memory-only from then on.
void RecordStore::TryWrite()
{
    holding_ = false;
    if (!persistent() || !pending_.due())
        return;
    const RecordFailure failure = WriteUnderLock();
    if (FileGone(failure.kind)) {
        LoseFile(failure);
        return;
    }
    failure_ = failure;
    waiting_ = failure ? UnsavedChanges{pending_.rounds, pending_.clear} : UnsavedChanges{};
    // A program that only reads the file keeps our write out, not our read:
    // the record it holds is still shown.
    if (failure.kind == Kind::CannotLock && failure.error == EAGAIN)
        RefreshFromFile(std::chrono::milliseconds(0));
}

// The pending changes applied to the record the file holds now, in one
// write and flush; then the name is checked again, since a write through a
// descriptor whose name was taken meanwhile went into an orphan.
RecordFailure RecordStore::WriteUnderLock()
{
    const RecordLock lock(file_.get(), F_WRLCK, lockPatience_, calls_.setLock);
    if (lock.error() != 0)
        return {Kind::CannotLock, lock.error()};
    struct stat opened {};
    if (const RecordFailure failure = StillOurFile(opened))
        return failure;
    if (const RecordFailure failure = GrowIfShort(opened))
        return failure;
    ScoreRecord before{};
    const ssize_t found = ReadRecord(file_.get(), before);
    if (found < 0)
        return {Kind::CannotRead, errno};
    if (found < static_cast<ssize_t>(kRecordSize))
        return {Kind::FileShrunk};
    memory_ = before;

    const ScoreRecord counted = WithoutLoneTrySum(pending_.AppliedTo(before));
    const bool writes = counted != before;
    if (writes) {
        if (const RecordFailure failure = ReplaceRecord(before, counted))
            return failure;
    } else if (pending_.syncFile) {
        if (const RecordFailure failure = Flush())
            return failure;
    }
    memory_ = counted;
    pending_.counters = {};
    pending_.checkFile = false;
    pending_.syncFile = false;
    // A name that can no longer be checked is no sign of an orphan.
    if (writes) {
        if (const RecordFailure failure = StillOurFile(opened); FileGone(failure.kind))
            return failure;
    }
    pending_.rounds = 0;
    pending_.clear = false;
    if (pending_.syncFolder) {
        if (const RecordFailure failure = SyncFolder())
            return failure;
        pending_.syncFolder = false;
    }
    return {};
}

// Makes the disk space for all 20 bytes of a file that never had them
// before anything is written, so a full disk or a file size limit leaves
// the file as it was: the space comes whole or not at all. A file that did
// have them and has fewer now was cut by another program.
RecordFailure RecordStore::GrowIfShort(const struct stat& opened)
{
    if (opened.st_size >= static_cast<off_t>(kRecordSize)) {
        grown_ = true;
        return {};
    }
    if (grown_)
        return {Kind::FileShrunk};
    int error = 0;
    for (int tries = 0; tries < kInterruptedTries; ++tries) {
        error = ::posix_fallocate(file_.get(), 0, kRecordSize);
        if (error != EINTR)
            break;
    }
    if (error != 0)
        return {Kind::CannotWrite, error};
    grown_ = true;
    pending_.syncFile = true;
    return {};
}

// Whether NumApp.dat is still the file this store opened and the player's
// own: not deleted, not replaced by another file or link, with no other
// name, not given to another user. `opened` gets the open file's status.
RecordFailure RecordStore::StillOurFile(struct stat& opened) const
{
    if (::fstat(file_.get(), &opened) != 0)
        return {Kind::CannotRead, errno};
    if (opened.st_nlink == 0)
        return {Kind::FileReplaced};
    if (const RecordFailure shared = SharedWithOthers(opened))
        return shared;
    struct stat named {};
    if (::fstatat(Folder(), kFileName, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        const bool gone = errno == ENOENT || errno == ENOTDIR;
        return gone ? RecordFailure{Kind::FileReplaced} : RecordFailure{Kind::CannotRead, errno};
    }
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return {Kind::FileReplaced};
    return {};
}

// Writes `counted` over `before`, the file's record, and flushes it. A
// write or flush that fails leaves a record that may be counted in some
// fields and not in others, or not on the disk, so the old bytes are put
// back, as far as the disk lets them; what the file then holds decides
// what stays pending.
RecordFailure RecordStore::ReplaceRecord(const ScoreRecord& before, const ScoreRecord& counted)
{
    std::size_t written = 0;
    RecordFailure failure = WriteBytes(counted, written);
    if (!failure)
        failure = Flush();
    if (!failure)
        return {};
    if (written > 0) {
        std::size_t restored = 0;
        WriteBytes(before, restored);
        if (restored > 0)
            Flush();
    }
    KeepWhatReachedTheFile(before, counted);
    return failure;
}

// After a failed write, each counter as the file now holds it: one with
// its old value keeps its change pending (also when the change would not
// alter it: a clear still to come is still to come); one with its counted
// value has taken its change; one left with bytes of both is set outright
// to the counted value by the next write. When even reading fails, nothing
// is known and every change stays pending.
void RecordStore::KeepWhatReachedTheFile(const ScoreRecord& before, const ScoreRecord& counted)
{
    ScoreRecord now{};
    if (!ReadWhole(file_.get(), now))
        return;
    for (std::size_t i = 0; i < kCounters.size(); ++i) {
        const auto counter = kCounters[i];
        if (now.*counter == before.*counter)
            continue;
        pending_.counters[i] = now.*counter == counted.*counter ? CounterChange{} : CounterChange{true, counted.*counter};
    }
    memory_ = now;
    if (!pending_.changes()) {
        pending_.rounds = 0;
        pending_.clear = false;
    }
}

// The record's bytes, taking short writes as they come; `written` says how
// many reached the file, also when a later part failed.
RecordFailure RecordStore::WriteBytes(const ScoreRecord& record, std::size_t& written) const
{
    const auto* bytes = reinterpret_cast<const char*>(&record);
    while (written < kRecordSize) {
        const ssize_t count = RetryInterrupted([&] {
            return calls_.pwrite(file_.get(), bytes + written, kRecordSize - written, static_cast<off_t>(written));
        });
        if (count <= 0)
            return {Kind::CannotWrite, count < 0 ? errno : 0};
        written += static_cast<std::size_t>(count);
    }
    return {};
}

RecordFailure RecordStore::Flush() const
{
    if (RetryInterrupted([&] { return calls_.fdatasync(file_.get()); }) != 0)
        return {Kind::CannotFlush, errno};
    return {};
}

// A file just made has its name in the folder's data, which a crash could
// lose with every count in the file; flushing the folder once keeps it.
RecordFailure RecordStore::SyncFolder() const
{
    const FileDescriptor current(folder_.open() ? FileDescriptor() : FileDescriptor(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    const int folder = folder_.open() ? folder_.get() : current.get();
    if (folder < 0)
        return {Kind::CannotFlush, errno};
    if (RetryInterrupted([&] { return calls_.fsync(folder); }) != 0)
        return {Kind::CannotFlush, errno};
    return {};
}

// The file's record under a shared lock, so that a count in progress in
// another copy is seen whole or not at all. Each record read in full is
// kept, so that when the file cannot be locked or read in full, the last
// one read stands in for it.
void RecordStore::RefreshFromFile(std::chrono::milliseconds patience)
{
    const RecordLock lock(file_.get(), F_RDLCK, patience, calls_.setLock);
    ScoreRecord record{};
    if (lock.error() == 0 && ReadWhole(file_.get(), record))
        memory_ = record;
}

ScoreRecord RecordStore::Shown() const
{
    return AsShown(pending_.AppliedTo(memory_));
}

// The run goes on in memory from the newest record the store has shown,
// with the other copies' counts in it; what was waiting is named, for the
// player, as lost with the file.
void RecordStore::LoseFile(RecordFailure failure)
{
    waiting_ = {pending_.rounds, pending_.clear};
    lost_ = waiting_;
    fileLost_ = true;
    failure_ = failure;
    StopWriting();
}

void RecordStore::StopWriting()
{
    memory_ = Shown();
    pending_ = {};
    holding_ = false;
    file_ = FileDescriptor();
}
