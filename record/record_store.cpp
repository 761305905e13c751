#include "record_store.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Running copies count into the same mapped bytes from different processes;
// that only works when the atomic operations are real instructions rather
// than a lock table private to each process.
static_assert(std::atomic_ref<std::int32_t>::is_always_lock_free);
static_assert(std::atomic_ref<std::int32_t>::required_alignment <= alignof(ScoreRecord));

namespace {

constexpr std::int32_t ScoreRecord::* kCounters[] = {
    &ScoreRecord::runWins,     &ScoreRecord::runLosses, &ScoreRecord::totalWins,
    &ScoreRecord::totalLosses, &ScoreRecord::winTrySum,
};

constexpr std::uint32_t ByteSwapped(std::uint32_t bits)
{
    return (bits >> 24) | ((bits >> 8) & 0xFF00u) | ((bits << 8) & 0xFF0000u) | (bits << 24);
}
static_assert(ByteSwapped(0x01020304u) == 0x04030201u);

// The file is little-endian whatever the host is. The conversion is its own
// inverse, so it serves both directions.
constexpr std::int32_t InFileOrder(std::int32_t value)
{
    if constexpr (std::endian::native == std::endian::little) {
        return value;
    } else {
        return std::bit_cast<std::int32_t>(ByteSwapped(std::bit_cast<std::uint32_t>(value)));
    }
}

// Wraps like the hardware's fetch_add instead of overflowing.
constexpr std::int32_t WrappingSum(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string Reason(const std::string& what)
{
    return std::string(RecordStore::kFileName) + ": " + what;
}

std::string Reason(const std::string& what, int error)
{
    return Reason(what + ": " + std::strerror(error));
}

std::string OpenFailure(int error)
{
    switch (error) {
    case ELOOP:
        return Reason("is a symbolic link");
    case EISDIR:
        return Reason("is a directory");
    default:
        return Reason("cannot open", error);
    }
}

// Maps the first 20 bytes of the record file, or returns nullptr with
// `failure` saying why. The descriptor is closed on return either way: the
// mapping keeps the file itself open for as long as it lasts.
ScoreRecord* MapRecordFile(std::string& failure)
{
    // O_NOFOLLOW keeps a planted symlink from redirecting our writes, and
    // O_NONBLOCK keeps a FIFO under the name from hanging the open. The flag
    // has no effect on the regular files that get past fstat, so it stays.
    const FileDescriptor file(::open(RecordStore::kFileName,
                                     O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!file.valid()) {
        failure = OpenFailure(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        failure = Reason("cannot examine", errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = Reason("is not a regular file");
        return nullptr;
    }
    // Only grow: a longer file keeps whatever follows the record. Another copy
    // growing it at the same moment is harmless, as both pad with zeros.
    constexpr off_t kSize = sizeof(ScoreRecord);
    if (status.st_size < kSize && ::ftruncate(file.get(), kSize) != 0) {
        failure = Reason("cannot grow to 20 bytes", errno);
        return nullptr;
    }
    void* view = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    if (view == MAP_FAILED) {
        failure = Reason("cannot map", errno);
        return nullptr;
    }
    return static_cast<ScoreRecord*>(view);
}

}  // namespace

RecordStore::RecordStore() : failure_(Reason("not opened")) {}

RecordStore::~RecordStore()
{
    CloseRecord();
}

void RecordStore::OpenRecord()
{
    CloseRecord();
    memory_ = {};
    if (ScoreRecord* view = MapRecordFile(failure_)) {
        record_ = view;
        failure_.clear();
        DropTrySumWithoutWins();
    }
}

void RecordStore::BeginRun()
{
    Store(&ScoreRecord::runWins, 0);
    Store(&ScoreRecord::runLosses, 0);
    Flush();
}

void RecordStore::CountWin(std::int32_t tries)
{
    Add(&ScoreRecord::runWins, 1);
    Add(&ScoreRecord::totalWins, 1);
    Add(&ScoreRecord::winTrySum, tries);
    Flush();
}

void RecordStore::CountLoss()
{
    Add(&ScoreRecord::runLosses, 1);
    Add(&ScoreRecord::totalLosses, 1);
    Flush();
}

void RecordStore::ClearRecord()
{
    for (Counter counter : kCounters) {
        Store(counter, 0);
    }
    Flush();
}

double RecordStore::AverageTries() const
{
    const std::int32_t wins = totalWins();
    return wins == 0 ? 0.0 : static_cast<double>(winTrySum()) / wins;
}

void RecordStore::CloseRecord()
{
    if (!persistent()) {
        return;
    }
    ScoreRecord* view = record_;
    for (Counter counter : kCounters) {
        memory_.*counter = std::atomic_ref(view->*counter).load();
    }
    record_ = &memory_;
    ::munmap(view, sizeof(ScoreRecord));
    failure_ = Reason("closed");
}

std::int32_t RecordStore::runWins() const
{
    return Load(&ScoreRecord::runWins);
}

std::int32_t RecordStore::runLosses() const
{
    return Load(&ScoreRecord::runLosses);
}

std::int32_t RecordStore::totalWins() const
{
    return Load(&ScoreRecord::totalWins);
}

std::int32_t RecordStore::totalLosses() const
{
    return Load(&ScoreRecord::totalLosses);
}

std::int32_t RecordStore::winTrySum() const
{
    return Load(&ScoreRecord::winTrySum);
}

bool RecordStore::persistent() const
{
    return record_ != &memory_;
}

const std::string& RecordStore::failure() const
{
    return failure_;
}

std::int32_t RecordStore::Load(Counter counter) const
{
    return InFileOrder(std::atomic_ref(record_->*counter).load());
}

void RecordStore::Store(Counter counter, std::int32_t value)
{
    std::atomic_ref(record_->*counter).store(InFileOrder(value));
}

// Another copy may count into the same bytes at the same moment, so the
// addition has to be one atomic read-modify-write.
void RecordStore::Add(Counter counter, std::int32_t amount)
{
    std::atomic_ref stored(record_->*counter);
    if constexpr (std::endian::native == std::endian::little) {
        stored.fetch_add(amount);
    } else {
        std::int32_t seen = stored.load();
        while (!stored.compare_exchange_weak(seen, InFileOrder(WrappingSum(InFileOrder(seen), amount)))) {
        }
    }
}

// A try sum without any win can only come from a damaged file. The sum is
// cleared by compare-and-swap, so a win that another copy counts meanwhile
// is never wiped out with it.
void RecordStore::DropTrySumWithoutWins()
{
    std::atomic_ref sum(record_->winTrySum);
    std::int32_t seen = sum.load();
    while (seen != 0 && totalWins() == 0) {
        if (sum.compare_exchange_weak(seen, 0)) {
            Flush();
            return;
        }
    }
}

// Each count goes to the disk before the call returns, so a power cut right
// after a round cannot take it back. A failed flush leaves the count in the
// shared page, which the kernel still writes back later; the run has no
// better place to put it.
void RecordStore::Flush()
{
    if (persistent()) {
        ::msync(record_, sizeof(ScoreRecord), MS_SYNC);
    }
}
