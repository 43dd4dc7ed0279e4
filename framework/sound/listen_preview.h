// The listen preview: a sound file heard before it is chosen. It loads the file into a woice of
// its own, prepares it and sounds it as a preview voice of the player, and describes the file
// in a short text the selection dialog shows.
//
// All calls come from the main thread. Before the woice is loaded again (and when the preview
// is released) the player is made to let go of it, so the stream thread never reads frames
// that are being replaced.
#pragma once

#include <cstdint>

class rezonawinPlayer;
class rznaWoice;
class rznaPulse_Frequency;
class rznaPulse_NoiseBuilder;

class rezonawinWoice {
  public:
    static constexpr int k_info_size = 260;

    rezonawinWoice();
    ~rezonawinWoice();
    rezonawinWoice(const rezonawinWoice&) = delete;
    rezonawinWoice& operator=(const rezonawinWoice&) = delete;

    bool init(rezonawinPlayer* player);
    void release();
    bool is_ready() const { return ready_; }

    // The rate a voice file's envelope is prepared at; a voice file is refused while it is 0.
    void set_output_sps(int sps) { output_sps_ = sps; }
    int get_output_sps() const { return output_sps_; }

    // By the path's extension, in any case: ".wav", ".rzvoice", ".rznoise", ".ogg". True for
    // those four whether or not the file could be played; false for any other (and nothing
    // changes). key is an offset in 1/256 semitone from the sound's own pitch. *short_sound
    // becomes true for a sound under 0.005 s and for every voice file, and is left otherwise.
    bool play_file(const char16_t* path, bool loop, int key, bool* short_sound);
    bool play_wav(const char16_t* path, bool loop, int key, bool* short_sound);
    bool play_rzvoice(const char16_t* path, int key, bool* short_sound);
    bool play_rznoise(const char16_t* path, bool loop, int key, bool* short_sound);
    bool play_ogg(const char16_t* path, bool loop, int key, bool* short_sound);
    // Whether the file of the last play_file was read, prepared and ordered to sound; the info
    // text describes an earlier file when it was not.
    bool last_file_played() const { return last_played_; }

    // Copies the description of the file last played (k_info_size units with the terminator).
    bool get_info_text(char16_t* buffer) const;
    bool stop(bool immediately);
    // Whether the sound last played still sounds: one that was not looped ends by itself.
    bool is_sounding() const;

    int32_t get_voice_id() const { return voice_id_; }
    const rznaWoice* get_woice() const { return woice_; }

  private:
    static void player_released(void* self);
    enum class Kind { wav, rzvoice, rznoise, ogg };
    bool play(Kind kind, const char16_t* path, bool loop, int key, bool* short_sound);
    // The info text: the file's name, then the ASCII details; cut at 259 units.
    void set_info(const char16_t* path, const char* details);

    bool ready_ = false;
    bool last_played_ = false;
    int32_t voice_id_ = -1;
    char16_t info_[k_info_size] = {};
    int output_sps_ = 0;
    rznaPulse_NoiseBuilder* builder_ = nullptr;
    rznaPulse_Frequency* frequency_ = nullptr;
    rznaWoice* woice_ = nullptr;
    rezonawinPlayer* player_ = nullptr;
};
