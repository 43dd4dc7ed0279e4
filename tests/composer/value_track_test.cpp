// The value track drawn for each kind of the list, as the drawing log records it: step lines that
// rise and fall from their base line, velocity marks, portamento bars and points, and labels that
// climb when they would overlap; and the kind list's pictures per tab and track state.
#include <cstring>

#include "views_fixture.h"
#include "composer/ui/tab.h"
#include "composer/ui/value_track.h"

namespace rztest {
namespace {

// At 640 × 480 in the units tab the track lies from (144, 336) to (624, 464): a value v lies
// at y 464 - v, clock c at x 144 + c / 10 while the view is not scrolled.
class ValueTrackTest : public ViewsTest {
  protected:
    void SetUp() override {
        ViewsTest::SetUp();
        empty_song(3, 40);
        // Unit 0 is made current; without a current unit the track draws only its background.
        Unit_Select(0, false);
    }
    // Sets the list's kind and records only the track's drawing, so each log holds that one kind.
    void draw(int index) {
        if_KindSelect_SetKind(index);
        logged([] { if_ValueTrack_Put(); });
    }
    // The fills after the background.
    std::vector<Fill> lines() const { return fills(); }
    // Events go to unit 0 unless another unit is given; a refused add stops the test.
    void add(int clock, int kind, int value, int unit = 0) {
        ASSERT_TRUE(events().add_event(clock, unit, kind, value));
    }
};

TEST_F(ValueTrackTest, WithoutEventsTheStepKindsLieFlatAtTheirBaseLine) {
    open_views(640, 480, 1, true);
    struct Case {
        int index;
        float y; // the line's centre
    };
    // The base line is value 64 (y 400) for kinds 1 and 2, and value 104 (y 360) for kind 3. Each
    // line is 4 dots thick, in colour 110, across the whole track.
    for (const Case c : {Case{1, 400}, Case{2, 400}, Case{3, 360}}) {
        SCOPED_TRACE(c.index);
        draw(c.index);
        EXPECT_EQ(lines(), (std::vector<Fill>{{{144, c.y - 2, 624, c.y + 2}, 110}}));
    }
    // The background under everything, from the track's left.
    const std::vector<Put> p = puts();
    ASSERT_FALSE(p.empty());
    // The first put is the background at the track's top-left, before any line.
    EXPECT_EQ(p.front(), (Put{144, 336, 3, {0, 192, 240, 320}}));
}

TEST_F(ValueTrackTest, AStepLineRisesAndFallsToEachValue) {
    // Clocks 480, 960 and 1440 fall at x 192, 240 and 288, and values 100 and 20 centre at y 364
    // and 444. Each rise or fall is a 2-dot-wide fill in colour 110, ending in a colour 111 corner
    // at the new level.
    add(480, rznaEVENTKIND_PAN_VOLUME, 100);
    add(960, rznaEVENTKIND_PAN_VOLUME, 20);
    add(1440, rznaEVENTKIND_PAN_VOLUME, 20);
    // Another unit's and another kind's events are not drawn.
    add(720, rznaEVENTKIND_PAN_VOLUME, 0, 1);
    // Kind 1 draws pan volume only, so this volume event and the unit 1 event leave no mark.
    add(720, rznaEVENTKIND_VOLUME, 0);
    open_views(640, 480, 1, true);
    draw(1);
    EXPECT_EQ(lines(), (std::vector<Fill>{
                           {{144, 398, 192, 402}, 110}, // from the base line, 64
                           {{192, 366, 194, 400}, 110}, // up to 100, 2 dots short at the top
                           {{192, 362, 194, 366}, 111},
                           {{194, 362, 240, 366}, 110},
                           {{240, 364, 242, 442}, 110}, // down to 20, 2 dots short at the bottom
                           {{240, 442, 242, 446}, 111},
                           {{242, 442, 288, 446}, 110}, // the same value: no connector
                           {{288, 442, 290, 446}, 111},
                           {{290, 442, 624, 446}, 110},
                       }));
}

TEST_F(ValueTrackTest, ALineScrolledPastItsEventsGoesOnAtTheirValue) {
    add(0, rznaEVENTKIND_VOLUME, 50);
    add(1440, rznaEVENTKIND_VOLUME, 80);
    open_views(640, 480, 1, true);
    frame();
    // Scrolled by 96 dots, the event at clock 1440 moves from x 288 to 192. The line still starts
    // at value 50 (y 414), from the event at clock 0, although that event is off screen.
    scrl_time.set_offset(96);
    layout();
    draw(3);
    EXPECT_EQ(lines(), (std::vector<Fill>{
                           {{144, 412, 192, 416}, 110},
                           {{192, 386, 194, 414}, 110},
                           {{192, 382, 194, 386}, 111},
                           {{194, 382, 624, 386}, 110},
                       }));
}

TEST_F(ValueTrackTest, VelocitiesAreMarksAtTheirHeight) {
    add(0, rznaEVENTKIND_VELOCITY, 0);
    add(480, rznaEVENTKIND_VELOCITY, 104);
    add(960, rznaEVENTKIND_VELOCITY, 128);
    open_views(640, 480, 1, true);
    draw(0);
    EXPECT_TRUE(lines().empty());
    const std::vector<Put> p = puts();
    // Three background pieces come first, then one mark per event.
    ASSERT_EQ(p.size(), 3u + 3u);
    // Each mark is 4 by 16 at x = 144 + clock / 10, with its top 8 above y = 464 - value. Value 0
    // gives 456 and 104 gives 352. Value 128 gives 328, above the track's top at 336.
    EXPECT_EQ(std::vector<Put>(p.begin() + 3, p.end()), (std::vector<Put>{
                                                            {144, 456, 3, {8, 480, 12, 496}},
                                                            {192, 352, 3, {8, 480, 12, 496}},
                                                            {240, 328, 3, {8, 480, 12, 496}},
                                                        }));
}

TEST_F(ValueTrackTest, PortamentoIsABarWithCapsOrAPointWhenItHasNoLength) {
    add(480, rznaEVENTKIND_PORTAMENT, 480);
    add(1440, rznaEVENTKIND_PORTAMENT, 0);
    add(4300, rznaEVENTKIND_PORTAMENT, 500); // ends on the track's right edge
    open_views(640, 480, 1, true);
    draw(4);
    // A length of 480 clocks is 48 dots from x 192. The caps are 2 wide at 192 and 240, and the
    // fill runs from 194 to 238, centred on y 400. The last bar starts at 574 and would end at
    // 624, so its fill stops at 622 and it gets no right cap.
    EXPECT_EQ(lines(), (std::vector<Fill>{{{194, 398, 238, 402}, 111}, {{576, 398, 622, 402}, 111}}));
    const std::vector<Put> p = puts();
    // Three background pieces, then two caps, a 4-dot point for the zero length at 288, and the
    // last bar's left cap.
    ASSERT_EQ(p.size(), 3u + 4u);
    EXPECT_EQ(std::vector<Put>(p.begin() + 3, p.end()), (std::vector<Put>{
                                                            {192, 392, 3, {8, 480, 10, 496}},
                                                            {240, 392, 3, {10, 480, 12, 496}},
                                                            {288, 392, 3, {12, 480, 16, 496}},
                                                            {574, 392, 3, {8, 480, 10, 496}},
                                                        }));
}

TEST_F(ValueTrackTest, VoiceLabelsClimbWhenTheyWouldOverlapAndShowTheVoicesName) {
    ProjectBuilder b = ProjectBuilder::project(5).master_v5(480, 4, 120.0f);
    for (int i = 0; i < 3; ++i)
        b.mate_pcm(0x6000, 0, 1, 8, 11025, 1.0f, pcm_bytes(1, 8, 16));
    b.num_unit(1);
    // 50 dots apart three times, then 200 dots on.
    b.event_v5({{480, 0, rznaEVENTKIND_VOICE_NO, 0},
                {980, 0, rznaEVENTKIND_VOICE_NO, 1},
                {1480, 0, rznaEVENTKIND_VOICE_NO, 2},
                {3480, 0, rznaEVENTKIND_VOICE_NO, 0}});
    load(b.end().bytes());
    Unit_Select(0, false);
    open_views(640, 480, 1, true);
    // Kind 5 draws voice-number labels 128 dots wide. At x 192, 242 and 292 they are only 50
    // apart, so each climbs 16 dots above the one before. The label at 492, 200 dots on, lies at
    // the bottom again.
    draw(5);
    // The label's background cell. The voice name comes from surface 40, 24 right of and 2 below
    // the label, one 14-dot row per voice number.
    const qoFRect label{384, 256, 512, 272};
    EXPECT_EQ(puts_except(if_surface_dialogs), (std::vector<Put>{
                                                   {144, 336, 3, {0, 192, 240, 320}},
                                                   {384, 336, 3, {0, 192, 240, 320}},
                                                   {624, 336, 3, {0, 192, 240, 320}},
                                                   {192, 448, 3, label},
                                                   {216, 450, 40, {0, 0, 112, 14}},
                                                   {242, 432, 3, label},
                                                   {266, 434, 40, {0, 16, 112, 30}},
                                                   {292, 416, 3, label},
                                                   {316, 418, 40, {0, 32, 112, 46}},
                                                   {492, 448, 3, label},
                                                   {516, 450, 40, {0, 0, 112, 14}},
                                               }));
    EXPECT_EQ(digit_runs(), (std::vector<std::string>{"0", "1", "2", "0"}));
    // The digit starts 12 dots right of the label and 4 below it.
    EXPECT_EQ(puts_from(if_surface_dialogs).front(), (Put{192 + 4 + 8, 448 + 4, 22, qoCell_digit(0)}));
}

TEST_F(ValueTrackTest, ClimbingLabelsStartAgainAtTheBottomWhenTheyWouldLeaveTheTrack) {
    // Nine group labels 10 dots apart climb from 448 in steps of 16 up to 336, the track's top.
    // The ninth would stand at 320, above the track, so it starts again at 448. Label 99 lies 25
    // dots past it, beyond the 24-dot width, so it stays at the bottom.
    for (int i = 0; i < 9; ++i)
        add(480 + 100 * i, rznaEVENTKIND_GROUP_NO, i);
    // Far enough from the last to lie at the bottom again.
    add(480 + 100 * 8 + 250, rznaEVENTKIND_GROUP_NO, 99);
    open_views(640, 480, 1, true);
    draw(6);
    std::vector<float> ys;
    for (const Put& p : puts_from(if_surface_fields))
        if (same(p.cell, {384, 272, 408, 288})) ys.push_back(p.y);
    EXPECT_EQ(ys, (std::vector<float>{448, 432, 416, 400, 384, 368, 352, 336, 448, 448}));
    EXPECT_EQ(digit_runs(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "99"}));
}

TEST_F(ValueTrackTest, TuningLabelsShowTheFactor) {
    const float factors[] = {1.5f, 0.03125f};
    for (int i = 0; i < 2; ++i) {
        int32_t bits = 0;
        // The tuning value is the factor's bit pattern, copied into an int.
        std::memcpy(&bits, &factors[i], sizeof bits);
        add(480 + 1000 * i, rznaEVENTKIND_TUNING, bits);
    }
    open_views(640, 480, 1, true);
    draw(7);
    // Factors are written with five decimals.
    EXPECT_EQ(digit_runs(), (std::vector<std::string>{"1.50000", "0.03125"}));
    const std::vector<Put> p = puts_from(if_surface_fields);
    ASSERT_EQ(p.size(), 3u + 2u);
    EXPECT_EQ(p[3], (Put{192, 448, 3, {432, 272, 496, 288}}));
    // 100 dots on: beyond the label's 64, at the bottom again.
    EXPECT_EQ(p[4], (Put{292, 448, 3, {432, 272, 496, 288}}));
}

TEST_F(ValueTrackTest, VoiceNumbersThatNameNoVoiceShowDigitsOnly) {
    // With no voices, labels show only digits, limited to two places: -500 shows as -99 and
    // INT32_MAX as 99.
    add(480, rznaEVENTKIND_VOICE_NO, -1);
    add(2480, rznaEVENTKIND_VOICE_NO, -500);
    add(4480, rznaEVENTKIND_VOICE_NO, INT32_MAX);
    add(4580, rznaEVENTKIND_VOICE_NO, 0); // no voices in this song at all
    open_views(640, 480, 1, true);
    draw(5);
    for (const Put& p : puts())
        EXPECT_TRUE(p.surface == if_surface_fields || p.surface == if_surface_dialogs) << p;
    EXPECT_EQ(digit_runs(), (std::vector<std::string>{"-1", "-99", "99", "0"}));
}

TEST_F(ValueTrackTest, NothingButTheBackgroundWithoutACurrentUnitAndNothingWhenHidden) {
    empty_song(0, 40);
    open_views(640, 480, 1, true);
    draw(3);
    EXPECT_TRUE(fills().empty());
    // Without a unit, only the three background pieces are drawn.
    EXPECT_EQ(puts().size(), 3u);
    empty_song(1, 40);
    if_KindSelect_ShowTrack(false);
    layout();
    draw(3);
    // With the track hidden, nothing at all is drawn.
    EXPECT_TRUE(log_.calls.empty());
}

TEST_F(ValueTrackTest, TheKindListAndItsButtonFollowTheTabAndTheTrack) {
    // The kind list's cell on surface 52.
    const qoFRect list{0, 272, 112, 400};
    struct Case {
        int mode;
        bool track;
        int kind;
        std::vector<Put> want;
    };
    // In modes 1 and 2 with the track shown, three things are drawn. The list goes at (0, 336) and
    // the kind's picture at (112, 336). The chosen kind's row goes at y 344 + 12 × kind, from cell
    // row 280 + 12 × kind: kind 3 at 380 from 316, kind 7 at 428 from 364. The button's cell is at
    // 416 there and at 400 with the track hidden. In mode 0 it is at 432 whether or not the track
    // is shown, and nothing else is drawn.
    const Case cases[] = {
        {1,
         true,
         3,
         {{0, 336, 52, list},
          {112, 336, 3, {240, 192, 272, 320}},
          {24, 380, 52, {112, 316, 200, 328}},
          {0, 464, 52, {0, 416, 144, 432}}}},
        {2,
         true,
         1,
         {{0, 336, 52, list},
          {112, 336, 3, {272, 192, 304, 320}},
          {24, 356, 52, {112, 292, 200, 304}},
          {0, 464, 52, {0, 416, 144, 432}}}},
        {1,
         true,
         4,
         {{0, 336, 52, list},
          {112, 336, 3, {304, 192, 336, 320}},
          {24, 392, 52, {112, 328, 200, 340}},
          {0, 464, 52, {0, 416, 144, 432}}}},
        {2,
         true,
         7,
         {{0, 336, 52, list},
          {112, 336, 3, {336, 192, 368, 320}},
          {24, 428, 52, {112, 364, 200, 376}},
          {0, 464, 52, {0, 416, 144, 432}}}},
        {1, false, 3, {{0, 464, 52, {0, 400, 144, 416}}}},
        {0, true, 3, {{0, 464, 52, {0, 432, 144, 448}}}},
        {0, false, 3, {{0, 464, 52, {0, 432, 144, 448}}}},
    };
    open_views(640, 480, 1, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " track " << c.track << " kind " << c.kind);
        if_Tab_SetMode(c.mode);
        if_KindSelect_ShowTrack(c.track);
        if_KindSelect_SetKind(c.kind);
        layout();
        // The list and its button are logged together, in that order.
        logged([] {
            if_KindSelect_Put();
            if_KindSelect_PutButton();
        });
        EXPECT_EQ(puts(), c.want);
    }
}

} // namespace
} // namespace rztest
