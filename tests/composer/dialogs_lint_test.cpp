// The composer's dialog templates as data: every template builds; each holds its numbered
// controls with their kinds; no control whose text is a value carries a number of the word
// table (the table is applied after the procedure's texts and would overwrite it); every other
// label, heading, check box and button is numbered and has a table row; and no text overflows
// its control, in English or in Japanese.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "composer/app.h"
#include "framework/platform/qt/dialog_kit.h"
#include "framework/platform/qt/qt_widget.h"
#include "framework/ui/win_messages.h"
#include "framework/ui/words.h"
#include "dialog_fit.h"

// The composer's dialog template table; SetUp installs it and TearDown removes it.
extern const rzpDialogTable rzdialogs_rzkalidor;

namespace {

// Control kinds, compared by name so a mismatch prints a readable word.
enum class Kind {
    label,
    edit,
    number,
    name,
    read_only,
    multi,
    multi_read_only,
    combo,
    spin,
    check,
    button,
    progress
};

const char* kind_name(Kind k) {
    // Indexed by the enum's value, so this order must match Kind's order entry for entry.
    static const char* const names[] = {"label",     "edit",  "number",          "name",
                                        "read-only", "multi", "multi read-only", "combo",
                                        "spin",      "check", "button",          "progress"};
    return names[static_cast<int>(k)];
}

// What a control is, read from its widget.
Kind kind_of(QWidget* w) {
    // Order matters: read-only is tested first, so a read-only number box counts as read_only; a
    // length limit of 16 is what marks a name box.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->isReadOnly()) return Kind::read_only;
        if (e->property("number").toBool()) return Kind::number;
        if (e->maxLength() == 16) return Kind::name;
        return Kind::edit;
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->isReadOnly() ? Kind::multi_read_only : Kind::multi;
    if (qobject_cast<QComboBox*>(w)) return Kind::combo;
    if (qobject_cast<QSpinBox*>(w)) return Kind::spin;
    if (qobject_cast<QProgressBar*>(w)) return Kind::progress;
    // A checkable button is a check box. Anything not matched above, including plain labels and
    // group boxes, counts as a label.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isCheckable() ? Kind::check : Kind::button;
    return Kind::label;
}

struct Control {
    int id;
    Kind kind;
};

using K = Kind;
// The six number boxes shared by the copy, volume and scope dialogs, added to each through with.
const std::vector<Control> k_positions = {{1026, K::number}, {1093, K::number}, {1094, K::number},
                                          {1027, K::number}, {1095, K::number}, {1096, K::number}};

// Takes a by value and appends b, leaving the shared list untouched.
std::vector<Control> with(std::vector<Control> a, const std::vector<Control>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The numbered controls each template must hold. Labels listed here show values the procedure
// sets (no table row may touch them); the other buttons and check boxes keep their own texts.
const std::map<std::string, std::vector<Control>> k_templates = {
    {"DLG_ABOUT", {{1035, K::label}, {1002, K::label}, {1, K::button}, {2, K::button}}},
    {"DLG_ADDUNIT", {{1153, K::combo}, {1014, K::name}, {1, K::button}, {2, K::button}}},
    {"DLG_BUILDOPTION",
     {{1155, K::combo},
      {1157, K::combo},
      {1161, K::combo},
      {1169, K::number},
      {1174, K::number},
      {1130, K::number},
      {1158, K::check},
      {1163, K::read_only},
      {1164, K::read_only},
      {1182, K::read_only},
      {1134, K::button},
      {1, K::button},
      {2, K::button}}},
    // The stream line is a value the procedure sets; the dialog has no OK.
    {"DLG_BUILDPROGRESS", {{1100, K::progress}, {1023, K::label}, {2, K::button}}},
    {"DLG_COMMENT", {{1127, K::multi}, {1, K::button}, {2, K::button}}},
    {"DLG_CONFIG",
     {{1155, K::combo},
      {1157, K::combo},
      {1114, K::number},
      {1121, K::combo},
      {1126, K::label},
      {1108, K::combo},
      {1047, K::check},
      {1035, K::number},
      {1134, K::button},
      {1, K::button},
      {2, K::button}}},
    {"DLG_COPYMEAS", with(k_positions, {{1034, K::multi_read_only},
                                        {1029, K::number},
                                        {1097, K::number},
                                        {1030, K::number},
                                        {1129, K::number},
                                        {1187, K::check},
                                        {1195, K::check},
                                        {1197, K::check},
                                        {1189, K::check},
                                        {1190, K::check},
                                        {1191, K::check},
                                        {1192, K::check},
                                        {1193, K::check},
                                        {1194, K::check},
                                        {1, K::button},
                                        {2, K::button}})},
    {"DLG_DELAY",
     {{1120, K::number},
      {1083, K::combo},
      {1025, K::number},
      {1077, K::number},
      {1000, K::button},
      {1, K::button},
      {2, K::button}}},
    {"DLG_EVENTVOLUME", with(k_positions, {{1104, K::label},
                                           {1034, K::multi_read_only},
                                           {1130, K::spin},
                                           {1107, K::spin},
                                           {1, K::button},
                                           {2, K::button}})},
    {"DLG_OVERDRIVE",
     {{1120, K::number},
      {1140, K::number},
      {1145, K::number},
      {1000, K::button},
      {1, K::button},
      {2, K::button}}},
    {"DLG_PROJECT",
     {{1014, K::name},
      {1019, K::combo},
      {1011, K::number},
      {1018, K::number},
      {1033, K::read_only},
      {1016, K::label},
      {1021, K::label},
      {1, K::button},
      {2, K::button}}},
    {"DLG_PROPERTY",
     {{1041, K::label},
      {1045, K::label},
      {1038, K::label},
      {1039, K::label},
      {1036, K::label},
      {1037, K::label},
      {1, K::button}}},
    {"DLG_SCOPE", with(k_positions, {{1, K::button}, {2, K::button}})},
    {"DLG_UNIT", {{1014, K::name}, {1036, K::label}, {1, K::button}, {2, K::button}}},
    {"DLG_WOICE",
     {{1147, K::label},
      {1014, K::name},
      {1023, K::label},
      {1082, K::number},
      {1136, K::button},
      {1138, K::button},
      {1080, K::number},
      {1003, K::check},
      {1009, K::check},
      {1132, K::check},
      {1, K::button},
      {2, K::button}}},
    // The yes/no dialog of the program shell: its message and its question.
    {"DLG_YESNO", {{1002, K::label}, {1007, K::label}, {1, K::button}, {2, K::button}}},
};

// The texts the table leaves alone: OK and Cancel, the voice key's steps, the copy dialog's
// kind boxes and the yes/no dialog's question.
const std::set<int> k_own_texts = {1,    2,    1136, 1138, 1187, 1189, 1190,
                                   1191, 1192, 1193, 1194, 1195, 1197, 1007};

// Applies the installed word table only at WM_INITDIALOG and returns 1 there; every other message
// gets 0.
intptr_t plain_proc(rzpWindow* dialog, uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_INITDIALOG) local_apply_dialog(dialog);
    return message == WM_INITDIALOG ? 1 : 0;
}

// Ids from the composer's rows; duplicate ids collapse in the set.
std::set<int> table_ids() {
    std::set<int> ids;
    // The installed table, read back through a dialog that holds a control of each number would
    // need one; the composer's own rows are what Localize_SetLanguage installs.
    for (int i = 0; i < Localize_DialogRowCount(); ++i)
        ids.insert(Localize_DialogRowId(i));
    return ids;
}

// Builds the named template with plain_proc and destroys it on scope exit; dialog stays null if
// the build fails.
struct Built {
    rzpWindow* dialog = nullptr;
    explicit Built(const char* name) { dialog = rzp_dialog_build(name, nullptr, plain_proc, 0); }
    ~Built() {
        if (dialog) rzp_dialog_destroy(dialog);
    }
    std::vector<QWidget*> controls() const {
        rzpWindow* all[256];
        // At most 256 controls are read; the loop also stops at 256 in case the count reported is
        // larger.
        const int n = rzp_dlg_controls(dialog, all, 256);
        std::vector<QWidget*> out;
        for (int i = 0; i < n && i < 256; ++i)
            out.push_back(rzpq_widget(all[i]));
        return out;
    }
};

// The control's number; 0 means the control has none, which the label test treats as unnumbered.
int first_id(QWidget* w) {
    return rzp_control_id(rzpq_handle(w));
}

class DialogTemplates : public ::testing::Test {
  protected:
    void SetUp() override {
        rzp_dialog_add_table(&rzdialogs_rzkalidor);
        // English is installed for each test, and TearDown resets it, because two tests switch to
        // Japanese.
        Localize_SetLanguage(false);
    }
    void TearDown() override {
        Localize_SetLanguage(false);
        rzp_dialog_remove_table(&rzdialogs_rzkalidor);
    }
};

TEST_F(DialogTemplates, EveryTemplateBuildsAndHoldsItsControls) {
    std::set<std::string> names;
    // The table's names must equal k_templates' names, so a template missing from either side
    // fails.
    for (int i = 0; i < rzdialogs_rzkalidor.count; ++i)
        names.insert(rzdialogs_rzkalidor.templates[i].name);
    std::set<std::string> want;
    for (const auto& [name, controls] : k_templates)
        want.insert(name);
    EXPECT_EQ(names, want);
    for (const auto& [name, controls] : k_templates) {
        SCOPED_TRACE(name);
        Built b(name.c_str());
        ASSERT_NE(b.dialog, nullptr);
        for (const Control& c : controls) {
            rzpWindow* item = rzp_dlg_item(b.dialog, c.id);
            ASSERT_NE(item, nullptr) << c.id;
            EXPECT_STREQ(kind_name(kind_of(rzpq_widget(item))), kind_name(c.kind)) << c.id;
        }
        // Each number names one control.
        std::map<int, int> seen;
        // Unnumbered controls (id 0) are skipped; any number seen twice fails.
        for (QWidget* w : b.controls())
            if (first_id(w)) ++seen[first_id(w)];
        for (const auto& [id, count] : seen)
            EXPECT_EQ(count, 1) << id;
        // OK, where there is one, is the default button; combo boxes are lists only.
        const bool has_ok =
            std::any_of(controls.begin(), controls.end(), [](const Control& c) { return c.id == 1; });
        if (has_ok) {
            // Where the template lists id 1, it must be a push button marked as default.
            auto* ok = qobject_cast<QPushButton*>(rzpq_widget(rzp_dlg_item(b.dialog, 1)));
            ASSERT_NE(ok, nullptr);
            EXPECT_TRUE(ok->isDefault());
        }
        for (QWidget* w : b.controls())
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                EXPECT_FALSE(combo->isEditable()) << first_id(w);
            }
    }
    Built volume("DLG_EVENTVOLUME");
    auto* spin = qobject_cast<QSpinBox*>(rzpq_widget(rzp_dlg_item(volume.dialog, 1130)));
    ASSERT_NE(spin, nullptr);
    // 1107 and 1130 resolve to the same spin box, whose range is checked as -96 to 96.
    EXPECT_EQ(rzp_dlg_item(volume.dialog, 1107), rzp_dlg_item(volume.dialog, 1130));
    EXPECT_EQ(spin->minimum(), -96);
    EXPECT_EQ(spin->maximum(), 96);
}

TEST_F(DialogTemplates, TableNumbersAreOnLabelsOnlyAndEveryLabelHasOne) {
    const std::set<int> table = table_ids();
    // The composer installs exactly 86 rows.
    ASSERT_EQ(Localize_DialogRowCount(), 86);
    for (const auto& [name, controls] : k_templates) {
        SCOPED_TRACE(name);
        Built b(name.c_str());
        ASSERT_NE(b.dialog, nullptr);
        std::set<int> values;
        // Listed controls other than buttons and checks show values, including the labels the
        // procedure fills.
        for (const Control& c : controls)
            if (c.kind != K::button && c.kind != K::check) values.insert(c.id);
        for (QWidget* w : b.controls()) {
            const int id = first_id(w);
            const Kind kind = kind_of(w);
            const bool text_control = kind == K::label || kind == K::button || kind == K::check;
            // Non-text controls and value labels must have no row, or the table, applied after the
            // procedure's texts, would overwrite them.
            if (!text_control || values.count(id)) {
                EXPECT_EQ(table.count(id), 0u) << "the value control " << id << " has a table row";
                continue;
            }
            EXPECT_NE(id, 0) << "a label without a number: " << w->objectName().toStdString();
            // Texts kept by the dialog itself are exempt; every other numbered label, button or
            // check box needs a row.
            if (k_own_texts.count(id) == 0) {
                EXPECT_EQ(table.count(id), 1u) << id << " has no table row";
            }
        }
    }
}

TEST_F(DialogTemplates, NoTextOverflowsItsControlInEitherLanguage) {
    for (bool japanese : {false, true}) {
        // The language is set before building, so plain_proc applies that language's texts at
        // WM_INITDIALOG.
        Localize_SetLanguage(japanese);
        for (const auto& [name, controls] : k_templates) {
            SCOPED_TRACE(name + (japanese ? " Japanese" : " English"));
            Built b(name.c_str());
            ASSERT_NE(b.dialog, nullptr);
            QWidget* dialog = rzpq_widget(b.dialog);
            // Shown and given a pass of events so the layout exists before texts are measured
            // against their controls.
            dialog->show();
            QApplication::processEvents();
            std::vector<int> ids;
            for (QWidget* w : b.controls())
                ids.push_back(first_id(w));
            // Any cut text is listed by the helper; the expected list is empty.
            EXPECT_EQ(rztest::dialog_cut_texts(b.controls(), ids), std::vector<std::string>{});
            dialog->hide();
        }
    }
}

// The Japanese interface puts the table's text on every numbered label of every template.
TEST_F(DialogTemplates, TheJapaneseInterfaceShowsTheTablesTexts) {
    Localize_SetLanguage(true);
    for (const auto& [name, controls] : k_templates) {
        SCOPED_TRACE(name);
        Built b(name.c_str());
        for (QWidget* w : b.controls()) {
            const int id = first_id(w);
            const char16_t* japanese = Localize_DialogText(id);
            // Controls without a table row keep their template text and are skipped.
            if (!japanese) continue;
            // Zero-filled and passed with its size of 200, so the text read back is terminated.
            char16_t shown[200] = {};
            rzp_window_get_text(rzpq_handle(w), shown, 200);
            EXPECT_EQ(std::u16string(shown), std::u16string(japanese)) << id;
        }
    }
}

} // namespace
