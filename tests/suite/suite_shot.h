// The steps' pictures of the screen, for a person who runs the suite on a display.
#pragma once

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "suite_song.h"

namespace rzsuite {

// A picture of the screen, once the program has drawn what its last events asked.
inline void shot(const char* name) {
    const char* dir = std::getenv(k_shots_env);
    if (!dir || !dir[0]) return;
    for (int i = 0; i < 20; i++)
        QCoreApplication::processEvents();
    const std::string command =
        "import -window root '" + (std::filesystem::path(dir) / (std::string(name) + ".png")).string() + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "no picture: %s\n", command.c_str());
}

} // namespace rzsuite
