// The time axis: the ruler's ticks, lines and numbers, the time bar's total and zoom, and the
// gathers, whose per-unit index must give what the walk over the whole chain gives.
#include <string>

#include "screen_fixture.h"
#include "song_generator.h"

namespace rztest {
namespace {

class RulerTest : public ScreenTest {
  protected:
    // The x (from the area's left) of every grid tick the ruler draws.
    std::vector<int> ticks() {
        logged([] { if_Ruler_Draw(); });
        const qoFRect area = if_Ruler_GetRect();
        std::vector<int> out;
        for (const DrawCall& c : fills_of({101}))
            if (c.rect.top == area.top + 27) out.push_back(static_cast<int>(c.rect.left - area.left));
        return out;
    }
    // Hovers over the first beat in view.
    void hover_first_beat() {
        const qoFRect area = if_Ruler_GetRect();
        EXPECT_TRUE(if_Ruler_Update(area.left + 5, area.top + 5));
    }
};

TEST_F(RulerTest, GridTicksOfTheHoveredBeat) {
    struct Case {
        int beat_width, divisions;
        std::vector<int> want;
    };
    const Case cases[] = {
        {48, 4, {12, 24, 36}},
        {48, 3, {16, 32}},
        {48, 12, {16, 32}},
        {48, 16, {12, 24, 36}},
        {96, 8, {12, 24, 36, 48, 60, 72, 84}},
        {48, 1, {}},
    };
    empty_song(1, 10);
    open(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.beat_width << " dots, " << c.divisions << " divisions");
        if_Ruler_SetZoom(c.beat_width, c.divisions);
        hover_first_beat();
        EXPECT_EQ(ticks(), c.want);
    }
}

TEST_F(RulerTest, WhilePlayingNoTicksAndTheHoveredBeatStays) {
    empty_song(1, 10);
    open(640, 480);
    const qoFRect area = if_Ruler_GetRect();
    EXPECT_TRUE(if_Ruler_Update(area.left + 100, area.top + 5));
    EXPECT_EQ(if_Ruler_GetHoveredBeat(), 2);
    if_Ruler_SetPlayingOverride(1);
    EXPECT_FALSE(if_Ruler_Update(area.left + 300, area.top + 5));
    EXPECT_EQ(if_Ruler_GetHoveredBeat(), 2);
    EXPECT_TRUE(ticks().empty());
    if_Ruler_SetPlayingOverride(0);
    // Outside the area (right and bottom edges are outside) nothing changes either.
    EXPECT_FALSE(if_Ruler_Update(area.right, area.top + 5));
    EXPECT_FALSE(if_Ruler_Update(area.left + 5, area.bottom));
    EXPECT_EQ(if_Ruler_GetHoveredBeat(), 2);
}

TEST_F(RulerTest, ScrollTotalZoomAndTheLongSongClamp) {
    struct Case {
        int measures, beat_width;
        int32_t total;
    };
    const Case cases[] = {
        {10, 48, 2304},     // 12 measures of 192 dots
        {10, 24, 1152},     //
        {388, 192, 299520}, // 390 measures of 768 dots fit
        {389, 192, 300000}, // 391 would not: clamped, not turned into "nothing to scroll"
        {2000, 192, 300000},
    };
    empty_song(1, 10);
    open(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.measures << " measures at " << c.beat_width);
        service_->master->set_meas_num(c.measures);
        if_Ruler_SetZoom(c.beat_width, 0);
        if_Ruler_Update(-1, -1);
        EXPECT_EQ(scrl_time.get_total(), c.total);
    }
    service_->master->set_meas_num(10);
    if_Ruler_SetZoom(48, 4);
    if_Ruler_Update(-1, -1);
    layout();
    scrl_time.set_offset(480); // measure 2.5
    if_Ruler_SetZoom(96, 0);
    EXPECT_EQ(scrl_time.get_offset(), 960);
    EXPECT_EQ(if_Ruler_GetBeatWidth(), 96);
    EXPECT_EQ(if_Ruler_GetDivisions(), 4);
    EXPECT_EQ(if_Ruler_GetGridWidth(), 24);
}

TEST_F(RulerTest, LinesAndMeasureNumbers) {
    empty_song(1, 20);
    open(640, 480);
    if_Ruler_Update(-1, -1);
    layout();
    const qoFRect area = if_Ruler_GetRect();
    struct Case {
        int offset;
        int first_number_box; // x of the first measure-number box from the area's left
    };
    // A number starts one measure early while 33 dots or more of its measure are still to come.
    for (const Case c : {Case{0, 1}, Case{224, -31}, Case{225, 160}, Case{192, 1}}) {
        SCOPED_TRACE(c.offset);
        scrl_time.set_offset(c.offset);
        logged([] { if_Ruler_Draw(); });
        std::vector<int> boxes, beats, measures;
        for (const DrawCall& f : fills_of({101}))
            if (f.rect.top == area.top + 1) boxes.push_back(static_cast<int>(f.rect.left - area.left));
        for (const DrawCall& f : fills_of({100}))
            if (f.rect.top == area.top + 26) beats.push_back(static_cast<int>(f.rect.left - area.left));
        for (const DrawCall& f : fills_of({99}))
            measures.push_back(static_cast<int>(f.rect.left - area.left));
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), c.first_number_box);
        // Beat lines every 48 dots from the first beat at or after the offset, through the area.
        ASSERT_FALSE(beats.empty());
        EXPECT_EQ(beats.front(), (48 - c.offset % 48) % 48);
        EXPECT_EQ(beats.size(), static_cast<size_t>((c.offset + 480) / 48 - (c.offset + 47) / 48 + 1));
        ASSERT_FALSE(measures.empty());
        EXPECT_EQ(measures.front(), (192 - c.offset % 192) % 192);
    }
}

// ---- gathers -------------------------------------------------------------------------------

struct Gathered {
    int count = 0;
    std::vector<std::string> events;
};

Gathered take(int count, const rznaEvent* first) {
    Gathered g;
    g.count = count;
    for (int i = 0; i < count; ++i)
        g.events.push_back(std::to_string(first[i].clock) + ":" + std::to_string(first[i].unit) + ":" +
                           std::to_string(first[i].kind) + ":" + std::to_string(first[i].value));
    if (count) if_Ruler_ReleaseGather();
    return g;
}

enum class Form { kind, unit, notes };

Gathered gather(Form form, int unit, int kind) {
    const rznaEvent* first = nullptr;
    int n = 0;
    switch (form) {
    case Form::kind:
        n = if_Ruler_GatherEvents(unit, kind, &first);
        break;
    case Form::unit:
        n = if_Ruler_GatherUnitEvents(unit, &first);
        break;
    case Form::notes:
        n = if_Ruler_GatherNotes(unit, &first);
        break;
    }
    return take(n, first);
}

class GatherTest : public RulerTest {
  protected:
    // Every form of every unit (and kind) the same with the index and with the literal walk.
    void expect_same_as_literal(const char* where) {
        SCOPED_TRACE(where);
        const int units = service_->unit_num();
        for (int u = 0; u < units; ++u) {
            for (int f = 0; f < 3 + rznaEVENTKIND_NUM; ++f) {
                const Form form = f == 0 ? Form::unit : f == 1 ? Form::notes : Form::kind;
                const int kind = f - 2;
                if (form == Form::kind && kind < 0) continue;
                if_Ruler_SetLiteral(false);
                const Gathered fast = gather(form, u, kind);
                if_Ruler_SetLiteral(true);
                const Gathered lit = gather(form, u, kind);
                if_Ruler_SetLiteral(false);
                ASSERT_EQ(fast.count, lit.count) << "unit " << u << " form " << f;
                ASSERT_EQ(fast.events, lit.events) << "unit " << u << " form " << f;
                checked_ += fast.count;
            }
        }
    }
    int checked_ = 0;
};

TEST_F(GatherTest, TheIndexGivesWhatTheLiteralWalkGivesOnGeneratedSongsAndAfterEdits) {
    open(640, 480);
    for (uint64_t seed : {3u, 11u, 29u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        SongOptions o;
        o.seed = seed;
        o.units = 6;
        o.measures = 24;
        o.pcm = true;
        o.voice = false;
        o.noise = false;
        o.delays = 0;
        o.overdrives = 0;
        service_->clear();
        ASSERT_TRUE(generate_song_into(*service_, o));
        if_Ruler_Update(-1, -1);
        layout();
        SongRng rng(seed * 7 + 1);
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            if_Ruler_SetZoom(round % 3 == 0 ? 24 : round % 3 == 1 ? 48 : 192, 0);
            if_Ruler_Update(-1, -1);
            layout();
            scrl_time.set_offset(rng.range(0, 3000));
            expect_same_as_literal("view");
            // Edits the index must notice: a few (mended in place), now and then more than the
            // list names (built again) or one that renumbers every unit.
            const int edits = round % 5 == 4 ? rznaEvelist::k_journal_size + 3 : rng.range(1, 4);
            rznaEvelist& l = events();
            for (int i = 0; i < edits; ++i) {
                const int unit = rng.range(0, o.units - 1);
                const int clock = rng.range(0, o.measures * 4) * 120;
                switch (rng.range(0, 8)) {
                case 0:
                    l.add_event(clock, unit, rznaEVENTKIND_ON, rng.range(1, 4000));
                    break;
                case 1:
                    l.add_event(clock, unit, rznaEVENTKIND_KEY, rng.range(0x3000, 0x8700));
                    break;
                case 2:
                    l.delete_range(clock, clock + 1920, unit);
                    break;
                case 3:
                    l.shift_clocks(clock, rng.range(-960, 960), unit);
                    break;
                case 4:
                    l.delete_kind_range(clock, clock + rng.range(0, 2000), unit, rznaEVENTKIND_ON);
                    break;
                case 5:
                    l.add_event(clock, unit, rznaEVENTKIND_PORTAMENT, rng.range(1, 2000));
                    break;
                case 6:
                    l.change_values(clock, rng.range(0, 1) ? -1 : clock + 960, unit, rznaEVENTKIND_VELOCITY,
                                    -7);
                    break;
                case 7:
                    if (round % 4 == 1) l.unit_moved(unit, (unit + 1) % o.units);
                    break;
                default:
                    l.set_values(0, clock, unit, rznaEVENTKIND_VOLUME, rng.range(0, 128));
                    break;
                }
            }
            expect_same_as_literal("after an edit");
        }
    }
    EXPECT_GT(checked_, 1000); // the songs gave something to compare
}

TEST_F(GatherTest, BeginRules) {
    using K = rznaEventKind;
    empty_song(4, 40);
    rznaEvelist& l = events();
    const int m = 1920; // clocks per measure
    // Unit 0: settings at clock 0 only.
    l.add_event(0, 0, rznaEVENTKIND_VOLUME, 90);
    l.add_event(0, 0, rznaEVENTKIND_VELOCITY, 70);
    l.add_event(0, 0, rznaEVENTKIND_VOICE_NO, 1);
    // Unit 1: a note straddling the view's start and a key set long before it.
    l.add_event(480, 1, rznaEVENTKIND_KEY, 0x5000);
    l.add_event(960, 1, rznaEVENTKIND_KEY, 0x5400);
    l.add_event(19 * m, 1, rznaEVENTKIND_ON, 2 * m); // shortened to 2400 by the next note
    l.add_event(20 * m + 480, 1, rznaEVENTKIND_ON, 240);
    // Unit 2: a note ended before the view, a volume after it.
    l.add_event(m, 2, rznaEVENTKIND_ON, 480);
    l.add_event(30 * m, 2, rznaEVENTKIND_VOLUME, 10);
    // Unit 3 and an event of unit 60, which the song does not have.
    l.add_event(20 * m, 60, rznaEVENTKIND_ON, 480);
    open(640, 480);
    if_Ruler_Update(-1, -1);
    layout();
    scrl_time.set_offset(20 * 192); // measure 20: clocks 38400 to 38400 + 4800
    struct Case {
        const char* name;
        Form form;
        int unit, kind;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"clock-0 settings come first", Form::unit, 0, 0, {"0:0:12:1", "0:0:4:70", "0:0:5:90"}},
        {"a value in force", Form::kind, 0, K::rznaEVENTKIND_VOLUME, {"0:0:5:90"}},
        {"the straddling note and the key before the view",
         Form::notes,
         1,
         0,
         {"960:1:2:21504", "36480:1:1:2400", "38880:1:1:240"}},
        // The key ends after clock 0, so the unit form begins there too.
        {"the straddling note in the unit form",
         Form::unit,
         1,
         0,
         {"960:1:2:21504", "36480:1:1:2400", "38880:1:1:240"}},
        {"a note ended before the view is the last before it", Form::notes, 2, 0, {"1920:2:1:480"}},
        {"a later event is not in view", Form::kind, 2, K::rznaEVENTKIND_VOLUME, {}},
        {"a unit without events", Form::unit, 3, 0, {}},
        {"a unit the song does not have", Form::notes, 60, 0, {}},
    };
    for (bool literal : {false, true}) {
        if_Ruler_SetLiteral(literal);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (literal ? " (literal)" : ""));
            const Gathered g = gather(c.form, c.unit, c.kind);
            EXPECT_EQ(g.events, c.want);
        }
    }
}

TEST_F(GatherTest, TheCapAndASecondGatherWhileBusy) {
    empty_song(2, 40);
    for (int i = 0; i < 1500; ++i)
        events().add_event(i, 0, rznaEVENTKIND_VOLUME, i % 128);
    events().add_event(0, 1, rznaEVENTKIND_ON, 480);
    open(640, 480);
    for (bool literal : {false, true}) {
        SCOPED_TRACE(literal);
        if_Ruler_SetLiteral(literal);
        const rznaEvent* first = nullptr;
        EXPECT_EQ(if_Ruler_GatherEvents(0, rznaEVENTKIND_VOLUME, &first), 1000);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first[999].clock, 999);
        const rznaEvent* second = reinterpret_cast<const rznaEvent*>(&first);
        EXPECT_EQ(if_Ruler_GatherNotes(1, &second), 0);
        EXPECT_EQ(second, nullptr);
        if_Ruler_ReleaseGather();
        EXPECT_EQ(if_Ruler_GatherNotes(1, &second), 1);
        if_Ruler_ReleaseGather();
        // Nothing gathered leaves the list free.
        EXPECT_EQ(if_Ruler_GatherEvents(1, rznaEVENTKIND_VOLUME, &second), 0);
        EXPECT_EQ(if_Ruler_GatherNotes(1, &second), 1);
        if_Ruler_ReleaseGather();
    }
}

TEST_F(RulerTest, ClocksFromFilesDoNotOverflowTheConversions) {
    empty_song(1, 10);
    open(640, 480);
    if_Ruler_SetZoom(192, 0);
    EXPECT_EQ(if_Ruler_SongXOfClock(480), 192);
    // The products leave 32 bits long before the quotients do.
    EXPECT_EQ(if_Ruler_SongXOfClock(INT32_MAX), 858993458);
    EXPECT_EQ(if_Ruler_SongXOfClock(int64_t{INT32_MAX} + INT32_MAX), 1717986917); // a note's end
    EXPECT_EQ(if_Ruler_SongXOfClock(-480), -192);
    EXPECT_EQ(if_Ruler_SongXOfClock(-481), -192); // toward zero
    EXPECT_EQ(if_Ruler_ClockOfSongX(100), 250);
}

} // namespace
} // namespace rztest
