// The song a musician makes with the three programs, as the facts every step of the suite and
// its checks share: the files each program leaves in the suite's folder, the project's name,
// tempo and measures, where the notes are drawn, and the options the song is built with.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace rzsuite {

// The folder the steps hand their files on through, and the device they play on ("null" or
// "pulse"), set by the suite for each step it starts.
constexpr const char* k_folder_env = "RZ_SUITE_DIR";
constexpr const char* k_device_env = "RZ_SUITE_DEVICE";
// Where each step leaves a picture of its program's windows (unset: no pictures); read only
// when a person runs the suite on a display.
constexpr const char* k_shots_env = "RZ_SUITE_SHOTS";

constexpr const char* k_noise_file = "hiss.rznoise";
constexpr const char* k_voice_file = "bell.rzvoice";
constexpr const char* k_song_file = "song.rzkop";
constexpr const char* k_again_file = "again.rzkop";
constexpr const char* k_wav_file = "song.wav";
// What parec heard of the composer's play, and how many frames of it sounded.
constexpr const char* k_heard_file = "heard.raw";

constexpr const char16_t* k_project_name = u"first song";
constexpr const char16_t* k_noise_unit = u"hiss";
constexpr const char16_t* k_voice_unit = u"bell";

constexpr int k_beats = 4;
constexpr int k_tempo = 150;
// The file keeps no measure count: a song opens with the measures its notes and its last-measure
// mark reach. The song set here ends with the measure of its last note, so it opens as saved.
constexpr int k_measures = 3;
constexpr int k_beat_clock = 480;
constexpr int k_measure_clock = k_beats * k_beat_clock;
// One measure at the tempo, in frames at the build's rate (1.6 s).
constexpr int k_rate = 44100;
constexpr int k_channels = 2;
constexpr int64_t k_measure_frames = int64_t{k_rate} * 60 * k_beats / k_tempo;

// The notes: the noise's unit in measure 0, the voice's in measure 2, each two beats long on
// the roll's default key; measure 1 holds none.
struct Note {
    int unit;
    int32_t clock, length;
};
constexpr int32_t k_key = 0x6000;
constexpr Note k_notes[] = {{0, 0, 2 * k_beat_clock}, {1, 2 * k_measure_clock, 2 * k_beat_clock}};
constexpr bool k_measure_holds_note[k_measures] = {true, false, true};

// The noise lasts half a second: it ends within the measure of its note.
constexpr int k_noise_samples = 22050;

// A number as a dialog's field shows it.
inline std::u16string number_text(int value) {
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

inline std::filesystem::path folder() {
    const char* d = std::getenv(k_folder_env);
    return d ? std::filesystem::path(d) : std::filesystem::path();
}

inline bool on_real_device() {
    const char* d = std::getenv(k_device_env);
    return d && std::string(d) == "pulse";
}

} // namespace rzsuite
