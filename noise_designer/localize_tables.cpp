// The noise designer's three word tables: dialog controls, menu texts and message boxes in
// Japanese, installed when the Japanese interface is chosen. Dialog rows apply in order, so a
// later row for the same control wins. The menu and message rows extend the ones the three programs
// share (framework/ui/words).
#include "framework/ui/words.h"
#include "noise_designer/app.h"

namespace {

const qoLocalDialogRow k_dialog[] = {
    {1001, u"≪このソフトウェアについて≫", 0},
    {1085, u"≪環境設定≫", 0},
    {1105, u"初期値", 0},
    {1075, u"いいですか？", 0},
    {1104, u"デバイス", 0},
    {1070, u"編集音質", 0},
    {1130, u"チャンネル", 0},
    {1050, u"秒間サンプル", 0},
    {1100, u"バッファ", 0},
    {1086, u"ビルド音質", 0},
    {1087, u"チャンネル", 0},
    {1089, u"秒間サンプル", 0},
    {1102, u"秒", 0},
    {1085, u"≪波形の設定≫", 0},
    {1079, u"基本キー", 0},
    {1080, u"≪音源の選択≫", 0},
    {1120, u"並び", 0},
    {1007, u"周波数", 0},
    {1122, u"秒", 0},
    {1123, u"秒", 0},
    {1124, u"秒", 0},
    {1067, u"秒", 0},
    {1041, u"パン", 0},
    {1024, u"タイプ", 0},
    {1011, u"ボリューム", 0},
    {1018, u"オフセット", 0},
    {1066, u"サンプル数", 0},
    {1086, u"ビルド音質", 0},
    {1126, u"エンベロープ", 0},
    {1025, u"逆転", 0},
    {1127, u"ビルド", 0},
    {1096, u"音質", 0},
    {1128, u"元", 0},
    {1129, u"先", 0},
    {1134, u"音量比率", 0},
};

const qoLocalMenuRow k_menu[] = {
    {u"Volume", u"音量"},
    {u"Unit", u"音源設定"},
    {u"Save As *.rzvoice", u"別名で保存"},
    {u"Save", u"保存"},
    {u"Load *.rzvoice", u"読み込み(*.rzvoice)"},
    {u"Initialize", u"初期化"},
    {u"Copy Layer", u"レイヤーをコピー"},
    {u"Build Quality", u"ビルド音質"},
    {u"Load *.rznoise", u"読み込み *.rznoise"},
    {u"Save *.rznoise", u"保存 *.rznoise"},
    {u"Save As *.rznoise", u"別名で保存 *.rznoise"},
    {u"Load *.wav", u"読み込み *.wav"},
    {u"Save *.wav", u"保存 *.wav"},
    {u"Save As *.wav", u"別名で保存 *.wav"},
};

const qoLocalMessageRow k_messages[] = {
    {Noise_k_new_design_question, u"新しいデザインへの変更を保存しますか？"},
    {u"build", u"ビルドに失敗しました"},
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
