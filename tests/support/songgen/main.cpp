// Writes a song of the seeded generator as a project file.
//
//   rzsonggen OUT.rzkop [--seed N] [--units N] [--measures N] [--delays N] [--overdrives N]
//             [--grid CLOCKS] [--dense] [--ogg] [--empty] [--demo]
//
// --empty: no units, woices nor effects (a process's start-up costs measured alone).
// --demo: the song committed as the demo (resources/demo/demo.rzkop): a short written piece,
// melody, bass and drums from designed voices and noises with a delay, 32 seconds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "demo_piece.h"
#include "song_generator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(
            "usage: rzsonggen OUT.rzkop [--seed N] [--units N] [--measures N] [--delays N] [--overdrives N] "
            "[--grid CLOCKS] [--dense] [--ogg] [--empty] [--demo]\n",
            stderr);
        return 2;
    }
    rztest::SongOptions o;
    bool demo = false;
    for (int i = 2; i < argc; i++) {
        const bool v = i + 1 < argc;
        if (!std::strcmp(argv[i], "--seed") && v)
            o.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--units") && v)
            o.units = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--measures") && v)
            o.measures = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--delays") && v)
            o.delays = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--overdrives") && v)
            o.overdrives = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--grid") && v)
            o.grid = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--dense"))
            o.dense = true;
        else if (!std::strcmp(argv[i], "--ogg"))
            o.ogg = true;
        else if (!std::strcmp(argv[i], "--empty")) {
            o.units = o.delays = o.overdrives = 0;
            o.pcm = o.voice = o.noise = false;
        } else if (!std::strcmp(argv[i], "--demo"))
            demo = true;
        else {
            std::fprintf(stderr, "rzsonggen: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const std::vector<uint8_t> bytes = demo ? rztest::demo_piece() : rztest::generate_song(o);
    if (bytes.empty()) {
        std::fputs("rzsonggen: the song could not be made\n", stderr);
        return 1;
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "rzsonggen: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[1], bytes.size());
    return 0;
}
