// Scratch directories, raw file access and child processes for the record
// tests.
#pragma once

#include "record_store.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QObject>
#include <QTest>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// A fresh directory made current for one test: the store opens its file
// relative to the current directory. The old one is restored on the way out.
class ScratchDir {
public:
    ScratchDir() : ScratchDir(QDir::tempPath()) {}
    // In a directory of its own under `parent`.
    explicit ScratchDir(const QString& parent)
        : previous_(QDir::currentPath()),
          dir_(parent + "/record-test-XXXXXX"),
          entered_(dir_.isValid() && QDir::setCurrent(dir_.path()))
    {
    }
    ~ScratchDir() { QDir::setCurrent(previous_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool entered() const { return entered_; }
    QString path() const { return dir_.path(); }

private:
    QString previous_;
    QTemporaryDir dir_;
    bool entered_;
};

// Runs every test function in a scratch directory of its own.
class ScratchDirTest : public QObject {
    Q_OBJECT

protected:
    QString scratchPath() const { return scratch_->path(); }

private slots:
    void init()
    {
        scratch_.emplace();
        QVERIFY(scratch_->entered());
    }
    void cleanup() { scratch_.reset(); }

private:
    std::optional<ScratchDir> scratch_;
};

// The failure in words a failed check can show.
inline QByteArray Describe(const RecordFailure& failure)
{
    return QByteArray("kind ") + QByteArray::number(static_cast<int>(failure.kind)) + ", errno " +
           QByteArray::number(failure.error) + ", path " + QByteArray::fromStdString(failure.path);
}

// The bytes as read() returns them, so nothing but the file itself can
// account for what a test sees.
inline QByteArray FileBytes(const char* name = RecordStore::kFileName)
{
    QByteArray bytes;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    char buffer[64];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, count);
    }
    ::close(fd);
    return bytes;
}

inline bool WriteFile(const QByteArray& bytes, const char* name = RecordStore::kFileName)
{
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(fd) == 0 && written;
}

// The five counters in file order: runWins, runLosses, totalWins,
// totalLosses, winTrySum.
using Counters = QList<std::int32_t>;

inline QByteArray RecordBytes(const Counters& counters)
{
    QByteArray bytes;
    for (const std::int32_t value : counters) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(static_cast<char>((bits >> shift) & 0xFFu));
        }
    }
    return bytes;
}

// Decodes the first 20 bytes, little-endian; missing bytes read as zeros.
inline Counters FileCounters(const QByteArray& bytes)
{
    Counters counters;
    for (int offset = 0; offset < 20; offset += 4) {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            const int at = offset + i;
            const auto byte = at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : std::uint8_t{0};
            bits |= std::uint32_t{byte} << (8 * i);
        }
        counters.append(static_cast<std::int32_t>(bits));
    }
    return counters;
}

inline Counters StoreCounters(const RecordStore& store)
{
    return {store.runWins(), store.runLosses(), store.totalWins(), store.totalLosses(), store.winTrySum()};
}

// One byte at a time between a test and its children.
class Pipe {
public:
    Pipe() { ok_ = ::pipe2(fds_.data(), O_CLOEXEC) == 0; }
    ~Pipe()
    {
        if (ok_) {
            ::close(fds_[0]);
            ::close(fds_[1]);
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool ok() const { return ok_; }
    bool Send(char byte) const { return ::write(fds_[1], &byte, 1) == 1; }

    // The next byte, or '\0' once every writer has gone.
    char Receive() const
    {
        char byte = '\0';
        ssize_t count = 0;
        while ((count = ::read(fds_[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        return count == 1 ? byte : '\0';
    }

private:
    std::array<int, 2> fds_{-1, -1};
    bool ok_ = false;
};

// A forked child running `work` and leaving with its result through _exit,
// so none of the test framework's state is torn down twice. The child does
// POSIX and record work only. A child still running when its owner goes
// (a failed check returned early) is killed, never left behind.
class ChildProcess {
public:
    template <typename Work>
    explicit ChildProcess(Work work) : pid_(::fork())
    {
        if (pid_ == 0) {
            ::_exit(work());
        }
    }
    ~ChildProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            Reap(status);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void Kill() const { ::kill(pid_, SIGKILL); }

    // The exit code, or -signal when a signal ended the child.
    int Wait()
    {
        if (pid_ <= 0) {
            return -1000;
        }
        int status = 0;
        const bool reaped = Reap(status);
        pid_ = -1;
        if (reaped && WIFEXITED(status)) {
            return WEXITSTATUS(status);
        }
        return reaped && WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
    }

private:
    bool Reap(int& status) const
    {
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                return false;
            }
        }
        return true;
    }

    pid_t pid_;
};
