// The composer's three word tables: message boxes, menu texts and dialog controls in
// Japanese, installed when the Japanese interface is chosen.
#include "composer/app.h"
#include "framework/ui/words.h"

namespace {

const qoLocalMessageRow k_messages[] = {
    {u"meas", u"小節の指定が異常です"},
    {u"This command is not available yet.", u"このコマンドはまだ使えません"},
    {u"information", u"お知らせ"},
    {u"tempo (20 - 600)", u"テンポは 20 から 600 までです"},
    {u"copy time", u"回数の指定が異常です"},
    {u"from meas", u"小節の指定が異常です"},
    {u"init event", u"イベントの初期化に失敗しました"},
    {u"open file", u"ファイルが開けませんでした"},
    {u"output event", u"イベントが書き出しに失敗しました"},
    {u"read file", u"ファイルが読めませんでした"},
    {u"unknown format", u"無効なフォーマットです"},
    {u"make wave data", u"波形データを作れませんでした"},
    {u"make active wave", u"再生用波形データを作れませんでした"},
    {u"read event", u"イベントが読み込みに失敗しました"},
    {u"unit full", u"最大ユニット数を超えています"},
    {u"Delay Frequency (0 - 100)", u"ディレイの周波数は 100Hz が最大です"},
    {u"Delay Rate (0 - 100)", u"ディレイの割合は 100% が最大です"},
    {u"thread", u"スレッドが作れませんでした"},
    {u"no unit", u"ユニットがありません"},
    {u"material unit no", u"素材に対応するユニットがありません"},
    {u"build", u"ビルドに失敗しました"},
    {u"ready build", u"ビルドの準備に失敗しました"},
    {u"anti operation", u"編集できないファイルです"},
    {u"initialize sound", u"音声の初期化に失敗しました"},
    {u"group", u"グループ"},
    {u"error", u"エラー"},
    {u"not found", u"見つかりません"},
    // The WAV build's own warnings (its options' checks and its report choose their language
    // themselves).
    {u"Save Build Config.", u"ビルド設定を保存できませんでした"},
    {u"ready tones.", u"音源の準備に失敗しました"},
};

const qoLocalMenuRow k_menu[] = {
    {u"Edit", u"編集"},
    {u"Output [*.wav]", u"曲ファイルの出力[*.wav]"},
    {u"Output [*.rztune]", u"曲ファイルの出力[*.rztune]"},
    {u"About", u"情報"},
    {u"Load Project", u"読み込み"},
    {u"Save Project\tCtrl+S", u"上書き保存\tCtrl+S"},
    {u"Save Project as", u"名前を付けて保存"},
    {u"Initialize Project", u"初期化"},
    {u"Quit", u"終了"},
    {u"Property", u"プロパティ"},
    {u"Stop", u"中止"},
    {u"Undo\tCtrl+Z", u"１つ戻す\tCtrl+Z"},
    {u"Redo\tCtrl+Y", u"やり直し\tCtrl+Y"},
    {u"Volume Control", u"音量"},
    {u"etc", u"その他"},
    {u"Effect", u"効果"},
    {u"Transpose", u"トランスポーズ"},
    {u"Config", u"環境設定"},
    {u"Setting", u"設定"},
    {u"File", u"ファイル"},
    {u"*", u"*"},
    {u"Output Tune File", u"曲ファイルの出力"},
    {u"Copy Meas", u"小節コピー"},
    {u"Volume Pan", u"パン(音量)"},
    {u"Velocity", u"ベロシティ"},
    {u"Volume", u"ボリューム"},
    {u"Scope", u"範囲"},
    {u"History", u"履歴"},
    {u"Time Pan", u"パン(時間差)"},
};

// Rows without a text yet are skipped when a dialog is translated.
const qoLocalDialogRow k_dialog[] = {
    {1004, u"≪このソフトウェアについて≫", 0},
    {1109, u"≪環境設定≫", 0},
    {1054, u"≪小節コピー≫", 0},
    {1061, u"≪音符コピー≫", 0},
    {1079, u"≪小節削除≫", 0},
    {1065, u"≪プロジェクト設定≫", 0},
    {1067, u"≪アプリケーション情報≫", 0},
    {1068, u"≪ユニット設定≫", 0},
    {1078, u"≪ディレイ設定≫", 0},
    {1088, u"≪音源の選択≫", 0},
    {1040, u"名前", 0},
    {1043, u"ビートテンポ", 0},
    {1049, u"小節", 0},
    {1050, u"拍子", 0},
    {1053, nullptr, 0},
    {1160, nullptr, 0},
    {1048, nullptr, 0},
    {1112, nullptr, 0},
    {1113, nullptr, 0},
    {1115, nullptr, 0},
    {1055, nullptr, 0},
    {1056, nullptr, 0},
    {1057, nullptr, 0},
    {1058, nullptr, 0},
    {1059, nullptr, 0},
    {1060, nullptr, 0},
    {1062, nullptr, 0},
    {1063, nullptr, 0},
    {1066, nullptr, 0},
    {1069, nullptr, 0},
    {1071, nullptr, 0},
    {1072, nullptr, 0},
    {1020, nullptr, 0},
    {1003, nullptr, 0},
    {1009, nullptr, 0},
    {1076, nullptr, 0},
    {1073, nullptr, 0},
    {1006, nullptr, 0},
    {1008, nullptr, 0},
    {1118, u"≪コメント≫", 0},
    {1010, nullptr, 0},
    {1087, nullptr, 0},
    {1086, nullptr, 0},
    {1085, nullptr, 0},
    {1070, nullptr, 0},
    {1099, nullptr, 0},
    {1105, nullptr, 0},
    {1117, nullptr, 0},
    {1134, nullptr, 0},
    {1132, nullptr, 0},
    {1123, u"≪オーバードライブ設定≫", 0},
    {1131, nullptr, 0},
    {1142, nullptr, 0},
    {1144, nullptr, 0},
    {1146, nullptr, 0},
    {1022, nullptr, 0},
    {1052, nullptr, 0},
    {1133, nullptr, 0},
    {1135, nullptr, 0},
    {1137, u"≪選択範囲≫", 0},
    {1149, u"≪音源設定≫", 0},
    {1046, nullptr, 0},
    {1064, nullptr, 0},
    {1152, u"≪ユニット追加≫", 0},
    {1064, nullptr, 0},
    {1119, nullptr, 0},
    {1158, nullptr, 0},
    {1159, u"≪ビルド設定≫", 0},
    {1162, nullptr, 0},
    {1166, nullptr, 0},
    {1167, nullptr, 0},
    {1170, nullptr, 0},
    {1177, nullptr, 0},
    {1172, nullptr, 0},
    {1168, nullptr, 0},
    {1171, nullptr, 0},
    {1165, nullptr, 0},
    {1173, nullptr, 0},
    {1175, nullptr, 0},
    {1178, nullptr, 0},
    {1024, nullptr, 0},
    {1000, nullptr, 0},
    {1143, nullptr, 0},
    {1106, nullptr, 0},
    {1047, nullptr, 0},
    {1180, u"前奏部", 0},
};

constexpr int count_of(const auto& a) {
    return static_cast<int>(sizeof a / sizeof a[0]);
}

} // namespace

void Localize_SetLanguage(bool japanese) {
    local_set_japanese(japanese);
    local_set_message_table(k_messages, count_of(k_messages));
    local_set_menu_table(k_menu, count_of(k_menu));
    local_set_dialog_table(k_dialog, count_of(k_dialog));
}

int Localize_MenuRowCount() {
    return count_of(k_menu);
}

const char16_t* Localize_MenuEnglish(int row) {
    return row >= 0 && row < count_of(k_menu) ? k_menu[row].english : nullptr;
}

int Localize_DialogRowCount() {
    return count_of(k_dialog);
}

int Localize_MessageRowCount() {
    return count_of(k_messages);
}

bool IsSjisLead(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xEF);
}
