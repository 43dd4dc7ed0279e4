// Project and tune files: the version code, the tagged chunks, the counting pass that sizes the
// event pool, the reading pass, the service's own chunk bodies and the old-generation fixes.
//
// The counting pass skips every chunk it does not count by its size field, while the reading
// pass parses each body by its own fields; a file can make the two disagree. The pool is sized
// from the count, so every loader checks the pool's capacity instead of trusting it.
#include <cstring>

#include "delay.h"
#include "evelist.h"
#include "master.h"
#include "bytes_le.h"
#include "numeric.h"
#include "overdrive.h"
#include "service.h"
#include "text.h"
#include "unit.h"
#include "woice.h"

namespace {

struct VersionCode {
    const char* code;
    int generation;
    bool tune;
};

const VersionCode k_versions[] = {
    {"RZKALIDOR-050227", 1, false}, {"RZKALIDOR-050608", 2, false}, {"RZKALIDOR-060115", 3, false},
    {"RZKALIDOR-060930", 4, false}, {"RZKALIDOR-071119", 5, false}, {"RZTUNE--20050608", 2, true},
    {"RZTUNE--20060115", 3, true},  {"RZTUNE--20060930", 4, true},  {"RZTUNE--20071119", 5, true},
};

constexpr const char* k_project_code = "RZKALIDOR-071119";
constexpr const char* k_tune_code = "RZTUNE--20071119";
constexpr int k_code_size = 16;
constexpr int k_tag_size = 8;

// Indexed by chunk id.
const char* const k_tags[rznaCHUNK_NUM] = {
    nullptr,    "antiOPER", "PROJECT=", "UNIT====", "matePCM=", "EVENT===", "END=====", "rznaUNIT",
    "evenMAST", "evenUNIT", "num UNIT", "MasterV5", "Event V5", "matePCM ", "mateRZV ", "mateRZN ",
    "mateOGGV", "effeDELA", "effeOVER", "textNAME", "textCOMM", "assiUNIT", "assiWOIC", "rezonaND",
};

// Records reserved beyond the counted ones: a first-generation file is not counted at all, and
// generations 2 and 3 add two events per old unit chunk and the key and tuning fixes.
constexpr int k_x1x_event_reserve = 10000;
constexpr int k_x3x_event_reserve = 200;

constexpr int32_t k_x3x_key_origin = 0x4500;

// Name bodies: size 20, index, reserved, 16 name bytes.
constexpr uint32_t k_name_body = 20;

// An object just made, read by read(); it joins the end of items, or is deleted when either
// step failed.
template <typename T, typename Read> rznaErrorCode keep_read(T* made, T** items, int32_t* count, Read read) {
    if (!made) return rznaERR_MEMORY;
    const rznaErrorCode code = read(*made);
    if (code != rznaOK) {
        delete made;
        return code;
    }
    items[(*count)++] = made;
    return rznaOK;
}

} // namespace

int tag_to_chunk_id(const uint8_t* tag) {
    if (!tag) return rznaCHUNK_UNKNOWN;
    for (int id = 1; id < rznaCHUNK_NUM; id++)
        if (std::memcmp(tag, k_tags[id], k_tag_size) == 0) return id;
    return rznaCHUNK_UNKNOWN;
}

const char* chunk_id_to_tag(int id) {
    return id > 0 && id < rznaCHUNK_NUM ? k_tags[id] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Writing

rznaErrorCode rznaService::write_project(void* stream, bool tune, uint16_t program_version) const {
    if (!initialised) return rznaERR_INIT;
    if (!stream || !cb_write) return rznaERR_DESC_W;
    const int divisor = tune ? 10 : 1;
    // Old generations keep clocks per beat and beats per measure wider than the current
    // master chunk stores: such a song cannot be written without becoming another song.
    const int clocks = master->get_beat_clock() / divisor;
    if (clocks <= 0 || clocks > 0xFFFF || master->get_beat_num() <= 0 || master->get_beat_num() > 0xFF)
        return rznaERR_INV_DATA;

    uint8_t head[k_code_size + 4];
    std::memcpy(head, tune ? k_tune_code : k_project_code, k_code_size);
    put_le16(head + k_code_size, program_version);
    put_le16(head + k_code_size + 2, 0);
    if (!cb_write(stream, head, 1, sizeof(head))) return rznaERR_DESC_W;
    return write_chunks(stream, tune);
}

rznaErrorCode rznaService::write_chunks(void* stream, bool tune) const {
    const int divisor = tune ? 10 : 1;
    auto tag = [&](int id) { return cb_write(stream, k_tags[id], 1, k_tag_size); };

    if (!tag(rznaCHUNK_MASTER_V5) || !master->write_master_v5(stream, divisor)) return rznaERR_DESC_W;
    if (!tag(rznaCHUNK_EVENT_V5) || !evelist->write_event_v5(stream, divisor)) return rznaERR_DESC_W;
    if (text->has_name() && (!tag(rznaCHUNK_TEXT_NAME) || !text->write_name(stream))) return rznaERR_DESC_W;
    if (text->has_comment() && (!tag(rznaCHUNK_TEXT_COMM) || !text->write_comment(stream)))
        return rznaERR_DESC_W;
    for (int i = 0; i < delay_count; i++)
        if (!tag(rznaCHUNK_EFFE_DELAY) || !delays[i]->write(stream)) return rznaERR_DESC_W;
    for (int i = 0; i < overdrive_count; i++)
        if (!tag(rznaCHUNK_EFFE_OVER) || !overdrives[i]->write(stream)) return rznaERR_DESC_W;

    for (int i = 0; i < woice_count; i++) {
        const rznaWoice* w = woices[i];
        bool ok = false;
        switch (w->get_type()) {
        case rznaWOICE_PCM:
            ok = tag(rznaCHUNK_MATE_PCM) && w->write_mate_pcm(stream);
            break;
        case rznaWOICE_VOICE:
            ok = tag(rznaCHUNK_MATE_RZV) && w->write_mate_voice(stream);
            break;
        case rznaWOICE_NOISE:
            ok = tag(rznaCHUNK_MATE_RZN) && w->write_mate_noise(stream);
            break;
        case rznaWOICE_OGGV:
            ok = tag(rznaCHUNK_MATE_OGGV) && w->write_mate_oggv(stream);
            break;
        default:
            return rznaERR_INV_DATA;
        }
        if (!ok) return rznaERR_DESC_W;
        if (!tune && w->has_name() && (!tag(rznaCHUNK_ASSI_WOICE) || !write_woice_name(stream, i)))
            return rznaERR_DESC_W;
    }

    if (!tag(rznaCHUNK_NUM_UNIT) || !write_unit_num(stream)) return rznaERR_DESC_W;
    if (!tune)
        for (int i = 0; i < unit_count; i++)
            if (units[i]->has_name() && (!tag(rznaCHUNK_ASSI_UNIT) || !write_unit_name(stream, i)))
                return rznaERR_DESC_W;

    uint8_t zero[4] = {};
    if (!tag(rznaCHUNK_END) || !cb_write(stream, zero, 1, 4)) return rznaERR_DESC_W;
    return rznaOK;
}

bool rznaService::write_unit_num(void* stream) const {
    if (!initialised || !stream || !cb_write) return false;
    uint8_t b[8];
    put_le32(b, 4);
    put_le16(b + 4, static_cast<uint32_t>(unit_count));
    put_le16(b + 6, 0);
    return cb_write(stream, b, 1, sizeof(b));
}

bool rznaService::write_name_chunk(void* stream, int index, const char* name) const {
    if (!stream || !cb_write) return false;
    uint8_t b[4 + k_name_body];
    put_le32(b, k_name_body);
    put_le16(b + 4, static_cast<uint32_t>(index));
    put_le16(b + 6, 0);
    // The name buffers hold 16 bytes zero-padded behind the name.
    std::memcpy(b + 8, name, 16);
    return cb_write(stream, b, 1, sizeof(b));
}

bool rznaService::write_unit_name(void* stream, int index) const {
    const rznaUnit* u = unit_get(index);
    return u && write_name_chunk(stream, index, u->get_name(nullptr));
}

bool rznaService::write_woice_name(void* stream, int index) const {
    const rznaWoice* w = woice_get(index);
    return w && write_name_chunk(stream, index, w->get_name(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Reading

rznaErrorCode rznaService::read_version(void* stream, int* generation, uint16_t* program_version,
                                        bool* tune) const {
    if (!initialised) return rznaERR_INIT;
    if (!stream || !cb_read) return rznaERR_DESC_R;
    char code[k_code_size];
    if (!cb_read(stream, code, 1, k_code_size)) return rznaERR_DESC_R;
    const VersionCode* found = nullptr;
    for (const VersionCode& v : k_versions)
        if (std::memcmp(code, v.code, k_code_size) == 0) found = &v;
    if (!found) return rznaERR_FMT_UNKNOWN;
    uint16_t version = 0;
    if (found->generation >= 3) {
        uint8_t b[4];
        if (!cb_read(stream, b, 1, 4)) return rznaERR_DESC_R;
        version = static_cast<uint16_t>(le16(b));
    }
    if (generation) *generation = found->generation;
    if (program_version) *program_version = version;
    if (tune) *tune = found->tune;
    return rznaOK;
}

rznaErrorCode rznaService::count_events(void* stream, int* count) const {
    if (!initialised) return rznaERR_INIT;
    if (!count) return rznaERR_PARAM;
    *count = 0;
    int generation = 0;
    rznaErrorCode code = read_version(stream, &generation, nullptr);
    if (code != rznaOK) return code;
    if (generation == 1) {
        *count = k_x1x_event_reserve;
        return rznaOK;
    }
    int64_t sum = 0;
    int event_chunks = 0;
    for (;;) {
        // Counts from the chunk readers; a negative one adds nothing.
        if (sum > INT32_MAX) return rznaERR_FMT_UNKNOWN;
        uint8_t tag[k_tag_size];
        if (!cb_read(stream, tag, 1, k_tag_size)) return rznaERR_DESC_R;
        const int id = tag_to_chunk_id(tag);
        if (breaks_appended_chain(generation, id, &event_chunks)) return rznaERR_X1X_IGNORE;
        int n = 0;
        switch (id) {
        case rznaCHUNK_UNKNOWN:
            return rznaERR_FATAL;
        // Refused here already: the tag has no body to skip.
        case rznaCHUNK_ANTI_OPER:
            return rznaERR_ANTI_OPERATION;
        case rznaCHUNK_X1X_PROJECT:
        case rznaCHUNK_X1X_UNIT:
        case rznaCHUNK_X1X_PCM:
        case rznaCHUNK_X1X_EVENT:
        case rznaCHUNK_X1X_END:
            return rznaERR_X1X_IGNORE;
        case rznaCHUNK_X4X_MASTER:
            n = master->count_master_old(stream);
            break;
        case rznaCHUNK_X4X_EVENT:
            code = evelist->count_event_old(stream, &n);
            if (code != rznaOK) return code;
            break;
        case rznaCHUNK_MASTER_V5:
            n = master->count_master_v5(stream);
            break;
        case rznaCHUNK_EVENT_V5:
            n = evelist->count_event_v5(stream);
            break;
        case rznaCHUNK_END: {
            const int64_t total = generation >= 4 ? sum : sum + k_x3x_event_reserve;
            if (total > INT32_MAX) return rznaERR_FMT_UNKNOWN;
            *count = static_cast<int>(total);
            return rznaOK;
        }
        default: {
            // The u32 size, or a text chunk's length, and the body skipped behind it. A size
            // of 2^31 or more would seek backwards and could loop for ever.
            uint8_t b[4];
            if (!cb_read(stream, b, 1, 4)) return rznaERR_DESC_R;
            const uint32_t size = le32(b);
            if (size >= 0x80000000u) return rznaERR_FMT_UNKNOWN;
            if (!cb_seek || !cb_seek(stream, 1, static_cast<int>(size))) return rznaERR_DESC_R;
            break;
        }
        }
        if (n > 0) sum += n;
        // Refused before the pool is made, by every reader as the composer's pool refuses it.
        if (sum > rznaEvelist::k_event_max) return rznaERR_EVENT_FULL;
    }
}

rznaErrorCode rznaService::size_pool(int count) {
    if (fixed_pool) return count > evelist->get_capacity() ? rznaERR_EVENT_FULL : rznaOK;
    // A count of 0 makes an empty pool: every loader then refuses to add a record.
    return evelist->allocate(count > 0 ? count : 0) ? rznaOK : rznaERR_MEMORY;
}

rznaErrorCode rznaService::read_project(void* stream) {
    if (!initialised) return rznaERR_INIT;
    clear();
    int count = 0;
    int generation = 0;
    rznaErrorCode code = count_events(stream, &count);
    if (code == rznaOK && !cb_seek(stream, 0, 0)) code = rznaERR_DESC_R;
    if (code == rznaOK) code = size_pool(count);
    if (code == rznaOK) code = read_version(stream, &generation, nullptr);
    if (code == rznaOK) {
        if (generation == k_generation_written)
            evelist->clear_for_loading();
        else
            evelist->clear_for_old_loading();
        reading_generation = generation;
        code = read_chunks(stream);
        reading_generation = 0;
        evelist->end_old_loading();
    }
    if (code == rznaOK && generation == k_generation_written) evelist->link_appended(true);
    if (code == rznaOK && generation <= 3) {
        code = fix_x3x_key();
        if (code == rznaOK) code = fix_x3x_tuning();
        if (code == rznaOK) name_x3x_woices();
    }
    if (code == rznaOK && edit_mode && master->get_beat_clock() != k_edit_beat_clock)
        code = rznaERR_DENY_BEATCLOCK;
    if (code != rznaOK) {
        clear();
        return code;
    }
    const int events_end = evelist->get_max_clock();
    const int last = master->get_last_clock();
    master->adjust_meas_num(events_end > last ? events_end : last);
    data_valid = true;
    return rznaOK;
}

// A generation-5 song is loaded by appending records in storage order and linking them as they
// lie, so only one chunk of current events may add records. Old unit and event chunks insert
// among them, and a second current chunk restarts at clock 0: both would leave the chain out of
// clock order. The format's writer makes neither; they are refused as a chunk of another
// generation.
bool rznaService::breaks_appended_chain(int generation, int id, int* event_chunks) {
    if (generation != k_generation_written) return false;
    if (id == rznaCHUNK_X3X_UNIT || id == rznaCHUNK_X4X_EVENT) return true;
    return id == rznaCHUNK_EVENT_V5 && ++*event_chunks > 1;
}

rznaErrorCode rznaService::read_chunks(void* stream) {
    if (!initialised) return rznaERR_INIT;
    if (!stream || !cb_read) return rznaERR_DESC_R;
    // The counting pass checks the same, but a chunk hidden inside another's size escapes it.
    int event_chunks = 0;
    for (;;) {
        uint8_t tag[k_tag_size];
        if (!cb_read(stream, tag, 1, k_tag_size)) return rznaERR_DESC_R;
        rznaErrorCode code = rznaOK;
        const int id = tag_to_chunk_id(tag);
        if (breaks_appended_chain(reading_generation, id, &event_chunks)) return rznaERR_X1X_IGNORE;
        switch (id) {
        case rznaCHUNK_ANTI_OPER:
            return rznaERR_ANTI_OPERATION;
        // The end tag's u32 is not read.
        case rznaCHUNK_X1X_END:
        case rznaCHUNK_END:
            return rznaOK;
        case rznaCHUNK_X1X_PROJECT:
            code = read_project_chunk(stream);
            break;
        case rznaCHUNK_X1X_UNIT:
            code = read_unit_chunk(stream, 1);
            break;
        case rznaCHUNK_X3X_UNIT:
            code = read_unit_chunk(stream, 3);
            break;
        case rznaCHUNK_X1X_PCM:
        case rznaCHUNK_MATE_PCM:
            code = read_woice_chunk(stream, rznaWOICE_PCM);
            break;
        case rznaCHUNK_MATE_RZV:
            code = read_woice_chunk(stream, rznaWOICE_VOICE);
            break;
        case rznaCHUNK_MATE_RZN:
            code = read_woice_chunk(stream, rznaWOICE_NOISE);
            break;
        case rznaCHUNK_MATE_OGGV:
            code = read_woice_chunk(stream, rznaWOICE_OGGV);
            break;
        case rznaCHUNK_X1X_EVENT:
            code = loader_code(evelist->read_event_old(stream, true, false));
            break;
        case rznaCHUNK_X4X_EVENT:
            code = loader_code(evelist->read_event_old(stream, false, true));
            break;
        case rznaCHUNK_X4X_MASTER:
            code = master->read_master_old(stream);
            break;
        case rznaCHUNK_MASTER_V5:
            code = master->read_master_v5(stream);
            break;
        case rznaCHUNK_EVENT_V5:
            code = loader_code(evelist->read_event_v5(stream));
            break;
        case rznaCHUNK_NUM_UNIT:
            code = read_unit_num(stream);
            break;
        case rznaCHUNK_EFFE_DELAY:
            code = read_delay_chunk(stream);
            break;
        case rznaCHUNK_EFFE_OVER:
            code = read_overdrive_chunk(stream);
            break;
        case rznaCHUNK_TEXT_NAME:
            code = text->read_name(stream) ? rznaOK : rznaERR_DESC_R;
            break;
        case rznaCHUNK_TEXT_COMM:
            code = text->read_comment(stream) ? rznaOK : rznaERR_DESC_R;
            break;
        case rznaCHUNK_ASSI_UNIT:
            code = read_unit_name(stream);
            break;
        case rznaCHUNK_ASSI_WOICE:
            code = read_woice_name(stream);
            break;
        default:
            return rznaERR_FMT_UNKNOWN;
        }
        if (code != rznaOK) return code;
    }
}

rznaErrorCode rznaService::read_project_chunk(void* stream) {
    if (!initialised) return rznaERR_INIT;
    // size (not checked), name[16], tempo, beat_clock, beat_num, 12 reserved bytes
    uint8_t b[40];
    if (!stream || !cb_read || !cb_read(stream, b, 1, sizeof(b))) return rznaERR_DESC_R;
    const char* name = reinterpret_cast<const char*>(b + 4);
    int len = 0;
    while (len < 16 && name[len])
        len++;
    if (!text->set_name(name, len)) return rznaERR_FATAL;
    const float tempo = rzna_bits_float(le32(b + 20));
    const int beat_clock = static_cast<int>(le16(b + 24));
    const int beat_num = static_cast<int>(le16(b + 26));
    // As the master chunks: measures cannot be counted without beats.
    if (beat_clock == 0 || beat_num == 0) return rznaERR_FMT_UNKNOWN;
    master->set_beat(beat_num, tempo, beat_clock);
    return rznaOK;
}

rznaErrorCode rznaService::read_unit_chunk(void* stream, int old_generation) {
    if (!initialised || !units) return rznaERR_INIT;
    if (unit_count >= k_unit_max) return rznaERR_FMT_UNKNOWN;
    rznaUnit* made = rzna_new<rznaUnit>(cb_read, cb_write, cb_seek, cb_pos);
    return keep_read(made, units, &unit_count, [&](rznaUnit& u) -> rznaErrorCode {
        int group = 0;
        const rznaErrorCode code = old_generation == 1
                                       ? (u.read_old_unit(stream, &group) ? rznaOK : rznaERR_VOID)
                                       : u.read_x3x_unit(stream, &group);
        if (code != rznaOK) return code;
        if (group > group_count - 1) group = group_count - 1;
        const int index = unit_count;
        // The old formats gave each unit its group and its own voice by these two events.
        const bool ok = evelist->load_insert(0, index, rznaEVENTKIND_GROUP_NO, group);
        evelist->clear_load_hint();
        const bool ok2 = ok && evelist->load_insert(0, index, rznaEVENTKIND_VOICE_NO, index);
        evelist->clear_load_hint();
        return ok2 ? rznaOK : pool_full_code();
    });
}

rznaErrorCode rznaService::read_woice_chunk(void* stream, int woice_type) {
    if (!initialised) return rznaERR_INIT;
    if (woice_count >= k_woice_max) return rznaERR_WOICE_FULL;
    // What the woice may read is bounded by the song's one budget, less what the woices read
    // before it hold, and its waves by what their waves leave of the work budget.
    int64_t room = prepare_budget, work = prepare_work_budget;
    for (int i = 0; i < woice_count; i++) {
        room -= woices[i]->get_held_bytes();
        work -= woices[i]->get_prepare_work();
    }
    return keep_read(rzna_new<rznaWoice>(cb_read, cb_write, cb_seek, cb_pos), woices, &woice_count,
                     [&](rznaWoice& w) -> rznaErrorCode {
                         w.set_prepare_budget(room > 0 ? room : 0);
                         w.set_prepare_work_budget(work > 0 ? work : 0);
                         switch (woice_type) {
                         case rznaWOICE_PCM:
                             return w.read_mate_pcm(stream);
                         case rznaWOICE_VOICE:
                             return w.read_mate_voice(stream);
                         case rznaWOICE_NOISE:
                             return w.read_mate_noise(stream);
                         case rznaWOICE_OGGV:
                             return w.read_mate_oggv(stream);
                         default:
                             return rznaERR_VOID;
                         }
                     });
}

rznaErrorCode rznaService::read_unit_num(void* stream) {
    if (!initialised) return rznaERR_INIT;
    // size = 4, i16 count, i16 reserved
    uint8_t b[8];
    if (!stream || !cb_read || !cb_read(stream, b, 1, sizeof(b))) return rznaERR_DESC_R;
    const int count = static_cast<int16_t>(le16(b + 4));
    if (le32(b) != 4 || le16(b + 6) != 0) return rznaERR_FMT_UNKNOWN;
    if (count > k_unit_max) return rznaERR_FMT_NEW;
    if (count < 0) return rznaERR_FMT_UNKNOWN;
    // A second list replaces the first.
    delete_units();
    for (int i = 0; i < count; i++) {
        rznaUnit* u = rzna_new<rznaUnit>(cb_read, cb_write, cb_seek, cb_pos);
        if (!u) return rznaERR_MEMORY;
        units[unit_count++] = u;
    }
    return rznaOK;
}

rznaErrorCode rznaService::read_delay_chunk(void* stream) {
    if (!initialised) return rznaERR_INIT;
    if (delay_count >= k_delay_max) return rznaERR_FMT_UNKNOWN;
    return keep_read(rzna_new<rznaDelay>(cb_read, cb_write, cb_seek, cb_pos), delays, &delay_count,
                     [&](rznaDelay& d) { return d.read(stream); });
}

rznaErrorCode rznaService::read_overdrive_chunk(void* stream) {
    if (!initialised) return rznaERR_INIT;
    if (overdrive_count >= k_overdrive_max) return rznaERR_FMT_UNKNOWN;
    return keep_read(rzna_new<rznaOverDrive>(cb_read, cb_write, cb_seek, cb_pos), overdrives,
                     &overdrive_count, [&](rznaOverDrive& o) { return o.read(stream); });
}

rznaErrorCode rznaService::read_name_chunk(void* stream, bool unit) {
    if (!initialised) return rznaERR_INIT;
    uint8_t b[4 + k_name_body];
    if (!stream || !cb_read || !cb_read(stream, b, 1, sizeof(b))) return rznaERR_DESC_R;
    if (le32(b) != k_name_body || le16(b + 6) != 0) return rznaERR_FMT_UNKNOWN;
    const int index = static_cast<int>(le16(b + 4));
    if (index >= (unit ? unit_count : woice_count)) return rznaERR_FMT_UNKNOWN;
    // The 16 bytes with their zero padding: the name keeps length 16.
    const char* name = reinterpret_cast<const char*>(b + 8);
    const bool ok = unit ? units[index]->set_name(name, 16) : woices[index]->set_name(name, 16);
    return ok ? rznaOK : rznaERR_FATAL;
}

rznaErrorCode rznaService::read_unit_name(void* stream) {
    return read_name_chunk(stream, true);
}

rznaErrorCode rznaService::read_woice_name(void* stream) {
    return read_name_chunk(stream, false);
}

// ---------------------------------------------------------------------------------------------
// Old-generation fixes

rznaErrorCode rznaService::fix_x3x_key() {
    if (!initialised) return rznaERR_INIT;
    if (unit_count > woice_count) return rznaERR_X3X_KEY;
    for (int i = 0; i < unit_count; i++) {
        if (evelist->count_unit_kind(i, rznaEVENTKIND_KEY) == 0 &&
            !evelist->add_event(0, i, rznaEVENTKIND_KEY, rznaUnit::k_default_key))
            return pool_full_code();
        // Old voices sounded at their natural pitch at key 0x4500.
        const int delta = rzna_sat32(static_cast<int64_t>(woices[i]->get_x3x_basic_key()) - k_x3x_key_origin);
        evelist->change_values(INT32_MIN, -1, i, rznaEVENTKIND_KEY, delta);
    }
    return rznaOK;
}

rznaErrorCode rznaService::fix_x3x_tuning() {
    if (!initialised) return rznaERR_INIT;
    if (unit_count > woice_count) return rznaERR_X3X_ADD_TUNING;
    for (int i = 0; i < unit_count; i++) {
        const float tuning = woices[i]->get_x3x_tuning();
        if (tuning != 0.0f && !evelist->add_event_float(0, i, rznaEVENTKIND_TUNING, tuning))
            return pool_full_code();
    }
    return rznaOK;
}

bool rznaService::name_x3x_woices() {
    if (!initialised) return false;
    for (int i = 0; i < woice_count; i++) {
        // At most 100 woices: always two digits.
        char name[9] = {'v',
                        'o',
                        'i',
                        'c',
                        'e',
                        '_',
                        static_cast<char>('0' + i / 10 % 10),
                        static_cast<char>('0' + i % 10),
                        0};
        woices[i]->set_name(name, 8);
    }
    return true;
}
