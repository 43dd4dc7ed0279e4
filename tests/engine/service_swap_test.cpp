// Trading songs between two services: each writes the other's song afterwards, the song
// prepared in one plays from the other as it would have where it was prepared, the event
// lists keep their identity and report a whole change, and services made differently refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/evelist.h"
#include "engine/render_preparation.h"
#include "engine/service.h"
#include "engine/unit.h"
#include "memstream.h"
#include "project_fixtures.h"

namespace {

using rztest::MemStream;

std::unique_ptr<rznaService> swap_service(int fixed) {
    auto s = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    EXPECT_EQ(fixed > 0 ? s->init_for_edit(fixed) : s->init(), rznaOK);
    EXPECT_TRUE(s->set_quality(2, 44100));
    return s;
}

std::vector<uint8_t> swap_written(const rznaService& s) {
    MemStream st;
    EXPECT_EQ(s.write_project(&st, false, 0), rznaOK);
    return st.bytes;
}

void swap_read(rznaService& s, const std::vector<uint8_t>& bytes) {
    MemStream st(bytes);
    ASSERT_EQ(s.read_project(&st), rznaOK);
}

std::vector<int16_t> swap_play(rznaService& s, int frames) {
    rznaRenderPreparation p;
    p.flags = 0;
    EXPECT_TRUE(s.prepare_render(&p));
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    for (int at = 0; at < frames; at += 1000) {
        const int n = std::min(1000, frames - at);
        s.render(out.data() + static_cast<size_t>(at) * 2, n * 4);
    }
    return out;
}

TEST(ServiceSwap, EachServiceHoldsTheOthersSongAndTheTradedSongPlaysAsPrepared) {
    for (const int pool : {0, 20000}) {
        SCOPED_TRACE(pool);
        auto live = swap_service(pool);
        auto scratch = swap_service(pool);
        // The live song: one unit of its own with one note.
        ASSERT_TRUE(live->unit_add());
        ASSERT_TRUE(live->unit_get_writable(0)->set_name("mine", 4));
        ASSERT_TRUE(pool ? live->evelist->add_event(0, 0, rznaEVENTKIND_ON, 480) : true);
        const std::vector<uint8_t> live_song = swap_written(*live);
        swap_read(*scratch, rztest::rich_project());
        ASSERT_EQ(scratch->tones_ready(), rznaOK);
        const std::vector<uint8_t> scratch_song = swap_written(*scratch);
        const rznaEvelist* list = live->evelist;
        const uint64_t revision = live->evelist->get_revision();

        ASSERT_TRUE(live->swap_song(scratch.get()));
        EXPECT_EQ(swap_written(*live), scratch_song);
        EXPECT_EQ(swap_written(*scratch), live_song);
        EXPECT_EQ(live->evelist, list) << "the list keeps its identity";
        rznaEvelist::Change changes[rznaEvelist::k_journal_size];
        int count = 0;
        EXPECT_FALSE(live->evelist->get_changes_since(revision, changes, rznaEvelist::k_journal_size, &count))
            << "an index of the list sees a whole change";

        // What was prepared in the scratch service plays from the live one.
        auto reference = swap_service(pool);
        swap_read(*reference, rztest::rich_project());
        ASSERT_EQ(reference->tones_ready(), rznaOK);
        const std::vector<int16_t> want = swap_play(*reference, 44100);
        ASSERT_TRUE(std::any_of(want.begin(), want.end(), [](int16_t v) { return v != 0; })) << "it sounds";
        EXPECT_EQ(swap_play(*live, 44100), want);
        // The old song, now the scratch service's, goes with it.
        scratch.reset();
        EXPECT_EQ(swap_written(*live), scratch_song);
    }
}

TEST(ServiceSwap, ServicesMadeDifferentlyRefuseAndKeepTheirSongs) {
    auto fixed = swap_service(1000);
    auto grown = swap_service(0);
    auto unready = std::make_unique<rznaService>(RZ_MEM_CALLBACKS);
    auto other_io = std::make_unique<rznaService>(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(other_io->init_for_edit(1000), rznaOK);
    ASSERT_TRUE(fixed->unit_add());
    const std::vector<uint8_t> song = swap_written(*fixed);
    for (rznaService* other :
         {fixed.get(), grown.get(), unready.get(), other_io.get(), static_cast<rznaService*>(nullptr)}) {
        EXPECT_FALSE(fixed->swap_song(other));
        EXPECT_EQ(swap_written(*fixed), song);
    }
    EXPECT_FALSE(unready->swap_song(fixed.get()));
    EXPECT_EQ(fixed->unit_num(), 1);
}

} // namespace
