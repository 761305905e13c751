// Linked into numapp_slow_flush, the game built from its own main() and
// libraries, to stand for a slow disk (network storage, a busy USB stick):
// every flush of NumApp.dat takes 200 ms longer. The record store writes
// through its write seam, RecordWriteCalls, whose flush is the C library's
// fdatasync; this definition takes that function's place when the program
// is linked. The game itself is never built with it.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern "C" int fdatasync(int fd)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}
