// The composer's three word tables: message boxes, menu texts and dialog controls in
// Japanese, installed when the Japanese interface is chosen. The menu and message rows extend the
// ones the three programs share (framework/ui/words).
#include "composer/app.h"
#include "framework/ui/words.h"

namespace {

const qoLocalMessageRow k_messages[] = {
    {u"meas", u"小節の指定が異常です"},
    {u"information", u"お知らせ"},
    {u"tempo (20 - 600)", u"テンポは 20 から 600 までです"},
    {u"copy time", u"回数の指定が異常です"},
    {u"from meas", u"小節の指定が異常です"},
    {u"init event", u"イベントの初期化に失敗しました"},
    {u"output event", u"イベントが書き出しに失敗しました"},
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
    {u"not found", u"見つかりません"},
    // The WAV build's own warnings (its options' checks and its report choose their language
    // themselves).
    {u"Save Build Config.", u"ビルド設定を保存できませんでした"},
    {u"ready tones.", u"音源の準備に失敗しました"},
};

const qoLocalMenuRow k_menu[] = {
    {u"Output [*.wav]", u"曲ファイルの出力[*.wav]"},
    {u"Output [*.rztune]", u"曲ファイルの出力[*.rztune]"},
    {u"Load Project", u"読み込み"},
    {u"Save Project\tCtrl+S", u"上書き保存\tCtrl+S"},
    {u"Save Project as", u"名前を付けて保存"},
    {u"Initialize Project", u"初期化"},
    {u"Property", u"プロパティ"},
    {u"Stop", u"中止"},
    {u"Undo\tCtrl+Z", u"１つ戻す\tCtrl+Z"},
    {u"Redo\tCtrl+Y", u"やり直し\tCtrl+Y"},
    {u"Volume Control", u"音量"},
    {u"Effect", u"効果"},
    {u"Transpose", u"トランスポーズ"},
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

// The dialogs' labels by control number, one meaning per number in every template (the
// English text each stands for in the comment); the build options' rows are for its dialog.
const qoLocalDialogRow k_dialog[] = {
    {1004, u"≪このソフトウェアについて≫", 0},     // heading: About
    {1109, u"≪環境設定≫", 0},                     // heading: Config
    {1054, u"≪小節コピー≫", 0},                   // heading: Copy Meas
    {1061, u"≪音符コピー≫", 0},                   // heading: Copy Note
    {1079, u"≪小節削除≫", 0},                     // heading: Delete Meas
    {1065, u"≪プロジェクト設定≫", 0},             // heading: Project
    {1067, u"≪アプリケーション情報≫", 0},         // heading: Property
    {1068, u"≪ユニット設定≫", 0},                 // heading: Unit
    {1078, u"≪ディレイ設定≫", 0},                 // heading: Delay
    {1088, u"≪音源の選択≫", 0},                   // heading: Select Voice
    {1040, u"名前", 0},                           // Name
    {1043, u"ビートテンポ", 0},                   // Beat Tempo
    {1049, u"小節", 0},                           // Meas: a measure count or a position's measure
    {1050, u"拍子", 0},                           // Beats: beats per measure
    {1053, u"小節数", 0},                         // Meas Num
    {1160, u"ビルド範囲", 0},                     // Build Scope
    {1048, u"拍", 0},                             // Beat: a position's beat
    {1112, u"クロック/10", 0},                    // Clock/10: a position's clock in tenths
    {1113, u"開始", 0},                           // From
    {1115, u"終了", 0},                           // To
    {1055, u"貼り付け先", 0},                     // Paste To
    {1056, u"回数", 0},                           // Times
    {1057, u"対象ユニット", 0},                   // Units: the units an edit acts on
    {1058, u"イベントの種類", 0},                 // Kinds: event kinds
    {1059, u"単位", 0},                           // Unit: a delay's time unit
    {1060, u"周波数", 0},                         // Frequency
    {1062, u"割合(%)", 0},                        // Rate (%)
    {1063, u"グループ", 0},                       // Group
    {1066, u"開始小節", 0},                       // Start Meas
    {1069, u"カット(%)", 0},                      // Cut (%)
    {1071, u"増幅率", 0},                         // Amp
    {1072, u"変化量", 0},                         // Value: the amount added
    {1020, u"拍のクロック", 0},                   // Clock/Beat
    {1003, u"ループ", 0},                         // Loop
    {1009, u"スムース", 0},                       // Smooth
    {1076, u"サイズ(KB)", 0},                     // Size (KB)
    {1073, u"時間(秒)", 0},                       // Time (sec)
    {1006, u"見積もり", 0},                       // Estimate
    {1008, u"音源数", 0},                         // Voices: the voice count
    {1118, u"≪コメント≫", 0},                     // heading: Comment
    {1010, u"ユニット数", 0},                     // Units: the unit count
    {1087, u"イベント数", 0},                     // Events: an event count
    {1086, u"現在", 0},                           // Count
    {1085, u"最大", 0},                           // Max
    {1070, u"種類", 0},                           // Type: a voice's type
    {1099, u"状態", 0},                           // Status
    {1105, u"基本キー", 0},                       // Basic Key
    {1117, u"チューニング", 0},                   // Tuning
    {1134, u"初期値", 0},                         // Default
    {1132, u"ビートフィット", 0},                 // Beat Fit
    {1123, u"≪オーバードライブ設定≫", 0},         // heading: Overdrive
    {1131, u"音源", 0},                           // Voice: the voice chosen
    {1142, u"サウンド", 0},                       // Sound
    {1144, u"チャンネル", 0},                     // Channel
    {1146, u"秒間サンプル", 0},                   // Sample Rate
    {1022, u"バッファ", 0},                       // Buffer
    {1052, u"秒", 0},                             // sec
    {1133, u"名前のフォント", 0},                 // Name Font
    {1135, u"MIDI入力", 0},                       // MIDI Input
    {1137, u"≪選択範囲≫", 0},                     // heading: Scope
    {1149, u"≪音源設定≫", 0},                     // heading: Voice
    {1046, u"キーチューニング", 0},               // Key Tuning
    {1064, u"レゾナ・カリドール", 0},             // the program's name
    {1152, u"≪ユニット追加≫", 0},                 // heading: Add Unit
    {1064, u"レゾナ・カリドール", 0},             // the program's name
    {1119, u"rezona Kalidor 開発者一同", 0},      // the makers' line: by the rezona Kalidor developers
    {1158, u"ユニットのミュートを有効にする", 0}, // Enable Units Mute
    {1159, u"≪ビルド設定≫", 0},                   // heading: Build
    {1162, u"音質", 0},                           // Quality
    {1166, u"追加フェードアウト", 0},             // Extra Fade Out
    {1167, u"ボリューム", 0},                     // Volume
    {1170, u"全体", 0},                           // Total: the song's time
    {1177, u"ループ部", 0},                       // Loop: the loop's time
    {1172, u"演奏時間", 0},                       // Play Time
    {1168, u"秒", 0},                             // sec: of the play time
    {1171, u"秒", 0},                             // sec: of the fade-out
    {1165, u"チャンネル", 0},                     // Channel: of the build
    {1173, u"秒間サンプル", 0},                   // Sample Rate: of the build
    {1175, u"曲の時間", 0},                       // Song Times
    {1178, u"秒", 0},                             // sec: of the song times
    {1024, u"デバイス", 0},                       // Device: the MIDI input device
    {1000, u"削除", 0},                           // Delete
    {1143, u"出力", 0},                           // Output
    {1106, u"範囲", 0},                           // Range
    {1047, u"ベロシティを使う", 0},               // Use Velocity
    {1180, u"前奏部", 0},                         // Head: the time before the loop
};

constexpr qoLocalTables k_tables = local_tables(k_dialog, k_menu, k_messages);

} // namespace

void Localize_SetLanguage(bool japanese) {
    local_set_tables(k_tables, japanese);
}

int Localize_MenuRowCount() {
    return k_tables.menu_rows();
}

const char16_t* Localize_MenuEnglish(int row) {
    if (row >= 0 && row < k_tables.menu_count) return k_menu[row].english;
    row -= k_tables.menu_count;
    return row >= 0 && row < local_k_shared_menu_count ? local_k_shared_menu[row].english : nullptr;
}

int Localize_DialogRowCount() {
    return k_tables.dialog_count;
}

int Localize_DialogRowId(int row) {
    return row >= 0 && row < k_tables.dialog_count ? k_dialog[row].id : 0;
}

const char16_t* Localize_DialogText(int id) {
    for (const qoLocalDialogRow& row : k_dialog)
        if (row.id == id) return row.japanese;
    return nullptr;
}

int Localize_MessageRowCount() {
    return k_tables.message_rows();
}

bool IsSjisLead(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xEF);
}
