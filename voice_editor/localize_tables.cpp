// The voice editor's three word tables: dialog controls, menu texts and message boxes in
// Japanese, installed when the Japanese interface is chosen. Dialog rows apply in order, so a
// later row for the same control wins (1016 reads as the wave settings' heading).
// The menu and message rows extend the ones the three programs share (framework/ui/words).
#include "framework/ui/words.h"
#include "voice_editor/app.h"

namespace {

const qoLocalDialogRow k_dialog[] = {
    {1001, u"≪このソフトウェアについて≫", 0},
    {1016, u"≪環境設定≫", 0},
    {1034, u"初期値", 0},
    {1007, u"いいですか？", 0},
    {1033, u"デバイス", 0},
    {1023, u"編集音質", 0},
    {1024, u"チャンネル", 0},
    {1025, u"秒間サンプル", 0},
    {1028, u"バッファ", 0},
    {1017, u"ビルド音質", 0},
    {1018, u"チャンネル", 0},
    {1019, u"秒間サンプル", 0},
    {1030, u"秒", 0},
    {1016, u"≪波形の設定≫", 0},
    {1010, u"基本キー", 0},
    {1011, u"≪音源の選択≫", 0},
    {1040, u"キー", 0},
    {1044, u"並び", 0},
    {1048, u"MIDIデバイス", 0},
    {1047, u"ベロシティ", 0},
    {1041, u"キー補正", 0},
};

const qoLocalMenuRow k_menu[] = {
    {u"Volume", u"音量"},
    {u"Unit", u"音源設定"},
    {u"Save As", u"別名で保存"},
    {u"Save", u"保存"},
    {u"Load", u"読み込み"},
    {u"Initialize", u"初期化"},
    {u"Copy A to B", u"コピー( A -> B )"},
    {u"Copy B to A", u"コピー( B -> A )"},
};

const qoLocalMessageRow k_messages[] = {
    {Voice_k_new_voice_question, u"新しい音源への変更を保存しますか？"},
};

constexpr qoLocalTables k_tables = local_tables(k_dialog, k_menu, k_messages);

} // namespace

void Localize_SetLanguage(bool japanese) {
    local_set_tables(k_tables, japanese);
}

int Localize_DialogRowCount() {
    return k_tables.dialog_count;
}

int Localize_MenuRowCount() {
    return k_tables.menu_rows();
}

int Localize_MessageRowCount() {
    return k_tables.message_rows();
}
