#include "game_app.h"

#include <csignal>

int main(int argc, char** argv)
{
    // Past a file size limit a write raises SIGXFSZ, which would end the
    // game on the spot; ignored, the write fails with EFBIG instead, and the
    // record reports that like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    CGameApp app(argc, argv);
    return app.Run();
}
