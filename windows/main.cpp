#include "game_app.h"

int main(int argc, char** argv)
{
    CGameApp app(argc, argv);
    return app.Run();
}
