// Veltra's entry point.
//
// The engine's lower layers are being built first; until the application
// shell and the game's screens exist, the program only reports that.
#include <cstdio>

int main(int, char**) {
    std::printf("Veltra %s: the engine's foundation is built; the game's start-up is not built yet.\n",
                VELTRA_VERSION);
    return 0;
}
