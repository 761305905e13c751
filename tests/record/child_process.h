// Child processes for the record tests: forked copies of the game's record
// work, and a pipe to step them.
#pragma once

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
