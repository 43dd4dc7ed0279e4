// Unit commands over a song of their own: the add dialog's answers (a full song never opens it),
// names the unit refuses, the voice-number event only when there are voices, moves clamped at
// both ends, removal asked first, and which units an edit targets on each tab.
#include <cstring>

#include "composer/dialogs/dialogs.h"
#include "composer/units.h"
#include "composer/ui/tab.h"
#include "song_fixture.h"

namespace {

using rztest::Ev;
using rztest::unit_events;

// The dialogs are scripted through presenter.driver: the add-unit dialog gets chosen_voice and
// chosen_name, or a cancel when confirm is false, and every other dialog answers yes_no as 1 or 0.
class Units : public rztest::SongFixture {
  protected:
    // What the add-unit dialog answers; the yes/no dialog answers yes_no.
    bool confirm = true;
    int chosen_voice = 0;
    std::string chosen_name = "unit";
    bool yes_no = true;

    void SetUp() override {
        SongFixture::SetUp();
        presenter.driver = [this](void*, const char* name, qoDialogProc, intptr_t param,
                                  const rztest::ScriptedPresenter::DialogAct&) -> intptr_t {
            if (std::strcmp(name, "DLG_ADDUNIT") == 0) {
                if (!confirm) return 0;
                auto* r = reinterpret_cast<AddUnitRequest*>(param);
                r->woice = chosen_voice;
                // Zeroing first and copying at most one byte less than the buffer keeps the name
                // terminated; a longer chosen_name is cut.
                std::memset(r->name, 0, sizeof r->name);
                std::memcpy(r->name, chosen_name.data(), std::min(chosen_name.size(), sizeof r->name - 1));
                return 1;
            }
            return yes_no ? 1 : 0;
        };
    }
    void script(const char* dialog) { presenter.dialog_acts.push_back({dialog, {}}); }
    std::string unit_name(int index) {
        const rznaUnit* u = service_->unit_get(index);
        return u ? u->get_name(nullptr) : "<none>";
    }
};

// Names of up to 16 bytes are taken as given; with the 17-byte one the new unit keeps "no name".
// The voice-number event at clock 0 names chosen_voice 1 only when the song has voices.
TEST_F(Units, AddingNamesTheUnitAndChoosesItsVoiceOnlyWhenThereAreVoices) {
    struct Case {
        const char* what;
        int voices;
        std::string name;
        std::string want_name;
        bool want_event;
    } cases[] = {
        {"no voices, no voice-number event", 0, "bass", "bass", false},
        {"voice 1 chosen", 2, "lead", "lead", true},
        {"16 bytes fit", 2, "0123456789abcdef", "0123456789abcdef", true},
        {"17 bytes keep no name", 2, "0123456789abcdefg", "no name", true},
        {"16 bytes of Shift-JIS", 2, "\x83\x78\x81\x5B\x83\x58\x83\x78\x81\x5B\x83\x58\x83\x78\x81\x5B",
         "\x83\x78\x81\x5B\x83\x58\x83\x78\x81\x5B\x83\x58\x83\x78\x81\x5B", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        add_units(2);
        // Unit 1 starts operated, so the test can see that adding a unit clears it.
        service_->unit_get_writable(1)->set_operated(true);
        if (c.voices) add_wav_woices({"a", "b"});
        chosen_voice = 1;
        chosen_name = c.name;
        script("DLG_ADDUNIT");
        ASSERT_TRUE(Unit_Add());
        ASSERT_EQ(service_->unit_num(), 3);
        EXPECT_EQ(unit_name(2), c.want_name);
        const std::vector<Ev> want =
            c.want_event ? std::vector<Ev>{{0, 2, rznaEVENTKIND_VOICE_NO, 1}} : std::vector<Ev>{};
        EXPECT_EQ(unit_events(list(), 2), want);
        EXPECT_EQ(Unit_GetCurrent(), 2);
        EXPECT_TRUE(service_->unit_get(2)->is_operated());
        EXPECT_FALSE(service_->unit_get(1)->is_operated()) << "the others' operated flags are cleared";
        EXPECT_TRUE(mark_.is_set());
    }
}

TEST_F(Units, The51stUnitIsRefusedWithoutTheDialogAndACancelAddsNone) {
    // A song already at k_unit_max units refuses the add with an error box and never opens the
    // dialog.
    add_units(rznaService::k_unit_max);
    presenter.answer = qoID_OK;
    EXPECT_FALSE(Unit_Add());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, u"full unit");
    EXPECT_EQ(presenter.shown[0].caption, u"error");
    EXPECT_TRUE(presenter.dialogs.empty());

    TearDown();
    SetUp();
    add_units(1);
    // With the dialog cancelled, no unit is added and the song is not marked.
    confirm = false;
    script("DLG_ADDUNIT");
    EXPECT_FALSE(Unit_Add());
    EXPECT_EQ(service_->unit_num(), 1);
    EXPECT_FALSE(mark_.is_set());
}

// Each unit u is named 'a' + u and has one velocity event of value u, so name and value tell which
// unit landed where; with 5 units a target of 10 clamps to 4 and negative targets clamp to 0.
TEST_F(Units, MovesAreClampedIntoTheSongAndTheMovedUnitBecomesCurrent) {
    struct Case {
        int from, to;
        int lands;
    } cases[] = {{0, 10, 4}, {3, -1, 0}, {4, -7, 0}, {1, 3, 3}, {2, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        TearDown();
        SetUp();
        add_units(5);
        for (int u = 0; u < 5; ++u) {
            const char name[2] = {static_cast<char>('a' + u), 0};
            service_->unit_get_writable(u)->set_name(name, 1);
            put({{0, u, rznaEVENTKIND_VELOCITY, u}});
        }
        ASSERT_TRUE(Unit_Move(c.from, c.to));
        EXPECT_EQ(unit_name(c.lands), std::string(1, static_cast<char>('a' + c.from)));
        EXPECT_EQ(unit_events(list(), c.lands),
                  (std::vector<Ev>{{0, c.lands, rznaEVENTKIND_VELOCITY, c.from}}));
        // The current unit is checked only for real moves; 2 to 2 moves nothing.
        if (c.from != c.to) {
            EXPECT_EQ(Unit_GetCurrent(), c.lands);
        }
        // No clamped move adds events or leaves one past index 4.
        EXPECT_LE(rztest::events_of(list()).size(), 5u);
        for (const auto& e : rztest::events_of(list()))
            EXPECT_LT(std::get<1>(e), 5) << "no event names a unit past the song";
    }
}

TEST_F(Units, RemovingAsksFirstThenEmptiesTheHistoryAndUnit0BecomesCurrent) {
    add_units(3);
    put({{0, 0, rznaEVENTKIND_VELOCITY, 1},
         {0, 1, rznaEVENTKIND_VELOCITY, 2},
         {0, 2, rznaEVENTKIND_VELOCITY, 3}});
    Unit_Select(1, true);
    // Clearing unit 1 and undoing it leaves an entry in the redo ring, which the declined removal
    // must keep and the confirmed one must drop.
    ASSERT_EQ(Edit_Clear(0, 10), 1);
    ASSERT_TRUE(Undo_Do(true));
    const std::string before = saved();

    yes_no = false;
    script("DLG_YESNO");
    EXPECT_TRUE(Unit_Remove(1)) << "a declined removal still answers true";
    EXPECT_EQ(saved(), before);
    EXPECT_FALSE(Redo_IsEmpty());
    EXPECT_EQ(Unit_GetCurrent(), 1);

    yes_no = true;
    script("DLG_YESNO");
    service_->unit_get_writable(1)->set_name("drums", 5);
    std::u16string asked;
    // This driver answers 1 to any dialog and keeps its parameter, read as the question text.
    presenter.driver = [&asked](void*, const char*, qoDialogProc, intptr_t param,
                                const rztest::ScriptedPresenter::DialogAct&) -> intptr_t {
        asked = reinterpret_cast<const char16_t*>(param);
        return 1;
    };
    EXPECT_TRUE(Unit_Remove(1));
    EXPECT_EQ(asked, u"Remove : 'drums'");
    EXPECT_EQ(service_->unit_num(), 2);
    // Unit 2's event is renumbered to 1 and keeps its value 3.
    EXPECT_EQ(rztest::events_of(list()),
              (std::vector<Ev>{{0, 0, rznaEVENTKIND_VELOCITY, 1}, {0, 1, rznaEVENTKIND_VELOCITY, 3}}));
    EXPECT_EQ(Unit_GetCurrent(), 0);
    EXPECT_TRUE(Undo_IsEmpty());
    EXPECT_TRUE(Redo_IsEmpty());

    presenter.answer = qoID_OK;
    // Index 5 is past the two units left: an OK box says so and the call answers false.
    EXPECT_FALSE(Unit_Remove(5));
    EXPECT_EQ(presenter.shown.back().text, u"no unit");
}

// Unit 1 is current and units 2 and 3 are operated: on tab 1 all three are targets, on tabs 0 and
// 2 only the current one, which is then the single target.
TEST_F(Units, OnlyTheUnitTabMakesOperatedUnitsTargets) {
    add_units(4);
    service_->unit_set_operated_all(false);
    Unit_Select(1, true);
    service_->unit_get_writable(2)->set_operated(true);
    service_->unit_get_writable(3)->set_operated(true);
    for (int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        if_Tab_SetMode(tab);
        int targets = 0;
        for (int u = 0; u < 4; ++u)
            targets += Unit_IsTarget(u) ? 1 : 0;
        EXPECT_EQ(targets, tab == 1 ? 3 : 1);
        EXPECT_TRUE(Unit_IsTarget(1));
        EXPECT_EQ(Unit_IsSingleTarget(), tab != 1);
    }
}

} // namespace

namespace {

// With yes_no false both dialogs are declined and the song stays unmarked, though Unit_Config
// still answers true; once confirmed, each dialog marks it.
TEST_F(Units, TheUnitAndVoiceDialogsMarkTheSongOnlyWhenConfirmed) {
    add_units(1);
    add_wav_woices({"a"});
    mark_.clear();
    yes_no = false;
    script("DLG_UNIT");
    EXPECT_TRUE(Unit_Config(0));
    script("DLG_WOICE");
    Woice_Config(0);
    EXPECT_FALSE(mark_.is_set());
    // presenter.dialogs lists the dialogs opened, in order.
    EXPECT_EQ(presenter.dialogs, (std::vector<std::string>{"DLG_UNIT", "DLG_WOICE"}));
    yes_no = true;
    script("DLG_UNIT");
    EXPECT_TRUE(Unit_Config(0));
    EXPECT_TRUE(mark_.is_set());
    mark_.clear();
    script("DLG_WOICE");
    Woice_Config(0);
    EXPECT_TRUE(mark_.is_set());
}

} // namespace
