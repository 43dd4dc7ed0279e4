/*
 * Tests for the program's file and path layer: qoFile2 builds paths under a base folder found
 * through RZ_BASE_DIR, applies a redirect override and opens files, while free functions handle
 * the module folder, path parts, command-line arguments, OS byte paths, formatting, name
 * sanitizing, folders and XDG special folders. The Program fixture sets RZ_BASE_DIR through EnvVar
 * before SetUp calls init, so every qoFile2 path there starts at the temporary folder's temp_rzk.
 * Environment variables and the working directory are process-wide, so each test that changes them
 * puts the old value back before it ends.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/base/desc.h"
#include "framework/base/file2.h"
#include "framework/base/path.h"
#include "temp_dir.h"

using rztest::TempDir;
using rztest::u16;

namespace {

// Sets an environment variable for one test and puts the old value back.
struct EnvVar {
    std::string name;
    bool had = false;
    std::string old;
    // Records whether the variable existed, and its old value, before changing it; a null value
    // unsets it, so a test can check the fallback when the variable is absent.
    EnvVar(const char* n, const char* value) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        if (v) old = v;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    // Restoring by `had` rather than by value keeps an absent variable absent instead of leaving
    // it set to the empty text.
    ~EnvVar() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// Takes a malloc'd path returned by the code under test, copies it and frees it; null maps to
// "<null>" so a refusal can be compared as text, and free(nullptr) does nothing.
std::u16string owned(char16_t* p) {
    std::u16string s = p ? std::u16string(p) : u"<null>";
    std::free(p);
    return s;
}

// A program folder with its temp folder, found through RZ_BASE_DIR.
struct Program : ::testing::Test {
    // Members initialize in declaration order: the folder exists first, then RZ_BASE_DIR points at
    // it, then root and temp are derived from it, all before SetUp runs init.
    TempDir dir;
    EnvVar base{"RZ_BASE_DIR", dir.str().c_str()};
    std::u16string root = u16(dir.str());
    std::u16string temp = root + u"/temp_rzk";
    qoFile2 f;
    // Passing true lets init create temp_rzk under the base, as InitCreatesOnlyWhenAsked shows.
    void SetUp() override { ASSERT_TRUE(f.init(u"temp_rzk", true)); }
    // Frees whatever make_path wrote even on failure; a false return becomes "<refused>" whatever
    // text was produced.
    std::u16string path(const char16_t* folder, const char16_t* name, const char16_t* ext) {
        char16_t* p = nullptr;
        bool ok = f.make_path(&p, folder, name, ext);
        std::u16string s = owned(p);
        return ok ? s : u"<refused>";
    }
};

// A name joins the folder with '/' and an extension joins with '.'; a folder starting with '/' is
// taken whole and name and ext are ignored; all three null give the temp folder itself.
TEST_F(Program, MakePathJoinsRootFolderNameAndExtension) {
    struct {
        const char16_t *folder, *name, *ext;
        std::u16string want;
    } cases[] = {
        {u"window-rect", u"main", nullptr, temp + u"/window-rect/main"},
        {u"img", u"colors.png", nullptr, temp + u"/img/colors.png"},
        {u"copier.status", nullptr, nullptr, temp + u"/copier.status"},
        {u"pathdlg-last", u"rzk-proj", u"path", temp + u"/pathdlg-last/rzk-proj.path"},
        {u"/x/y.wav", u"ignored", u"ext", u"/x/y.wav"},
        {nullptr, nullptr, nullptr, temp},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path(c.folder, c.name, c.ext), c.want);
}

// A relative override goes between temp and the requested folder; an absolute one replaces temp
// entirely. The redirect folder itself stays relative to temp either way.
TEST_F(Program, OverridesReplaceOrExtendTheBase) {
    ASSERT_TRUE(f.set_redirect(u"redirect", u"alt", u"txt"));
    EXPECT_EQ(path(u"window-rect", u"main", nullptr), temp + u"/alt/window-rect/main");
    ASSERT_TRUE(f.set_redirect(u"redirect", u"/elsewhere/alt", nullptr));
    EXPECT_EQ(path(u"window-rect", u"main", nullptr), u"/elsewhere/alt/window-rect/main");
    const char16_t* got = nullptr;
    ASSERT_TRUE(f.get_redirect_folder(&got));
    EXPECT_EQ(std::u16string(got), temp + u"/redirect");
    EXPECT_FALSE(f.get_redirect_ext(&got)) << "no extension was given the second time";
    // A qoFile2 that was never given a base refuses both calls, and make_path leaves the out
    // pointer null.
    qoFile2 bare;
    EXPECT_FALSE(bare.set_redirect(u"redirect", u"alt", nullptr)) << "no base";
    EXPECT_EQ(owned(nullptr), u"<null>");
    char16_t* p = nullptr;
    EXPECT_FALSE(bare.make_path(&p, u"a", nullptr, nullptr));
    EXPECT_EQ(p, nullptr);
}

TEST_F(Program, PathsOf259UnitsAreBuiltAnd260Refused) {
    // The built path is temp + '/' + folder, so the folder's length room makes it exactly
    // qoPath_max units: with a 40-unit temp, room is 218 and 40 + 1 + 218 = 259.
    int room = qoPath_max - static_cast<int>(temp.size()) - 1; // the folder fills the rest after '/'
    std::u16string fits(static_cast<size_t>(room), u'a'), over(static_cast<size_t>(room + 1), u'a');
    EXPECT_EQ(path(fits.c_str(), nullptr, nullptr).size(), 259u);
    EXPECT_EQ(path(over.c_str(), nullptr, nullptr), u"<refused>");
    // "d/" adds 2 units and ".ext" adds 4, so room - 5 + 6 gives 260 units and is refused; ".ex"
    // adds 3 and lands on 259.
    std::u16string name(static_cast<size_t>(room - 5), u'n');
    EXPECT_EQ(path(u"d", name.c_str(), u"ext"), u"<refused>") << "d/ and .ext push it to 260";
    EXPECT_EQ(path(u"d", name.c_str(), u"ex").size(), 259u);
    qoDesc* d = nullptr;
    // Opening refuses the same over-long path that make_path refuses, and leaves the descriptor
    // null.
    EXPECT_FALSE(f.open_w(&d, over.c_str(), nullptr, nullptr));
    EXPECT_EQ(d, nullptr);
}

// The file's bytes stay on disk after close_and_delete, as the read back shows; get_size already
// reports the 1 byte written before the close.
TEST_F(Program, OpenWriteCreatesOneLevelOfFolderOnlyForANamedFile) {
    qoDesc* d = nullptr;
    ASSERT_TRUE(f.open_w(&d, u"pathdlg-last", u"rzk-proj", nullptr));
    EXPECT_TRUE(d->write_text("x"));
    int size = -1;
    d->get_size(&size);
    EXPECT_EQ(size, 1);
    EXPECT_TRUE(d->close_and_delete());
    EXPECT_EQ(rztest::read_file(dir / "temp_rzk/pathdlg-last/rzk-proj"), "x");

    // With no name the folder argument is the file itself, so no folder is made and relate.path
    // becomes a plain file.
    ASSERT_TRUE(f.open_w(&d, u"relate.path", nullptr, nullptr));
    EXPECT_TRUE(d->close_and_delete());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "temp_rzk/relate.path")) << "a file, not a folder";

    d = nullptr;
    // "a/b" would need two new levels, and open_w creates only one.
    EXPECT_FALSE(f.open_w(&d, u"a/b", u"deep", nullptr)) << "only one level is created";
    EXPECT_EQ(d, nullptr);
}

// None of the three failing opens may hang, which matters most for the FIFO with no writer; the
// 5-second bound at the end catches a blocking open.
TEST_F(Program, OpenReadRefusesFoldersAndFifosWithoutBlocking) {
    std::filesystem::create_directory(dir / "temp_rzk/folder");
    ASSERT_EQ(mkfifo((dir / "temp_rzk/pipe").c_str(), 0600), 0);
    rztest::write_file(dir / "temp_rzk/file.bin", "12345");
    qoDesc* d = nullptr;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.open_r(&d, u"folder", nullptr, nullptr));
    EXPECT_FALSE(f.open_r(&d, u"pipe", nullptr, nullptr));
    EXPECT_FALSE(f.open_r(&d, u"missing", nullptr, nullptr));
    EXPECT_EQ(d, nullptr);
    bool there = true;
    // exists succeeds on the pipe but answers false, so only regular files count as existing.
    ASSERT_TRUE(f.exists(&there, u"pipe", nullptr, nullptr));
    EXPECT_FALSE(there);
    ASSERT_TRUE(f.exists(&there, u"file.bin", nullptr, nullptr));
    EXPECT_TRUE(there);
    int size = 0;
    // get_file_size fails on a folder rather than reporting a size for it.
    EXPECT_FALSE(f.get_file_size(&size, u"folder", nullptr, nullptr));
    ASSERT_TRUE(f.get_file_size(&size, u"file.bin", nullptr, nullptr));
    EXPECT_EQ(size, 5);
    ASSERT_TRUE(f.open_r(&d, u"file.bin", nullptr, nullptr));
    EXPECT_TRUE(d->close_and_delete());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

// Localizer that always answers the given folder; open_localized_r reads from it below temp.
struct FixedLanguage : qoLanguageFolder {
    const char16_t* folder;
    explicit FixedLanguage(const char16_t* f) : folder(f) {}
    const char16_t* get_folder() const override { return folder; }
};

TEST_F(Program, LocalizedReadsNeedALocalizer) {
    std::filesystem::create_directories(dir / "temp_rzk/localize/ja.lproj");
    rztest::write_file(dir / "temp_rzk/localize/ja.lproj/words.txt", "w");
    qoDesc* d = nullptr;
    // The file is already on disk, so this failure comes only from no localizer being set.
    EXPECT_FALSE(f.open_localized_r(&d, u"words", u"txt"));
    FixedLanguage ja(u"localize/ja.lproj");
    f.set_localize(&ja);
    ASSERT_TRUE(f.open_localized_r(&d, u"words", u"txt"));
    EXPECT_TRUE(d->close_and_delete());
}

// load_redirect reads <name>.<ext> in the folder given to set_redirect, here redirect/<name>.txt.
// The bytes 82 A0 come back as U+3042, matching the CP932 reading that the next test's comment
// describes.
TEST_F(Program, LoadRedirectTakesTheFilesTextAsTheOverride) {
    std::filesystem::create_directory(dir / "temp_rzk/redirect");
    rztest::write_file(dir / "temp_rzk/redirect/songs.txt", "\x82\xA0lt");
    rztest::write_file(dir / "temp_rzk/redirect/empty.txt", "");
    ASSERT_TRUE(f.set_redirect(u"redirect", u"before", u"txt"));
    // A missing file returns false and leaves "before" in place.
    EXPECT_FALSE(f.load_redirect("missing"));
    EXPECT_EQ(std::u16string(f.get_override()), u"before") << "an unread file changes nothing";
    ASSERT_TRUE(f.load_redirect("songs"));
    EXPECT_EQ(std::u16string(f.get_override()), u"\u3042lt");
    EXPECT_EQ(path(u"x", nullptr, nullptr), temp + u"/\u3042lt/x");
    // An empty file is found but gives no override, so the call fails and clears the previous one.
    EXPECT_FALSE(f.load_redirect("empty"));
    EXPECT_EQ(f.get_override(), nullptr) << "a file found but not used clears the override";
}

// The file holds one path: 259 characters (518 bytes of double-byte CP932) at most; a larger
// file is refused unread, a sparse one of 2,000,000,000 bytes too.
TEST_F(Program, LoadRedirectRefusesAFileLongerThanAPath) {
    std::filesystem::create_directory(dir / "temp_rzk/redirect");
    std::string longest = "/";
    // Starting from size 1, pairs are added while size + 2 <= 518; that stops after 258 pairs,
    // giving 517 bytes and 1 + 258 = 259 characters, the most a path holds.
    while (longest.size() + 2 <= 2 * qoPath_max)
        longest += "\x82\xA0";
    ASSERT_TRUE(f.set_redirect(u"redirect", u"before", u"txt"));
    rztest::write_file(dir / "temp_rzk/redirect/longest.txt", longest);
    EXPECT_TRUE(f.load_redirect("longest"));
    // 519 single bytes pass the 518-byte limit, and the refusal also clears the override loaded
    // just before.
    rztest::write_file(dir / "temp_rzk/redirect/over.txt", std::string(2 * qoPath_max + 1, 'a'));
    EXPECT_FALSE(f.load_redirect("over"));
    EXPECT_EQ(f.get_override(), nullptr);
    rztest::write_file(dir / "temp_rzk/redirect/sparse.txt", "/a");
    // The file is grown to 2,000,000,000 bytes, so it is refused by its size even though its first
    // bytes, "/a", would make a valid override.
    std::filesystem::resize_file(dir / "temp_rzk/redirect/sparse.txt", 2000000000);
    EXPECT_FALSE(f.load_redirect("sparse"));
}

// With RZ_BASE_DIR set, its value stands in for the executable's folder with the trailing slash
// removed; when unset, the folder of /proc/self/exe is used.
TEST(ModuleDir, BaseDirEnvironmentStandsInForTheExecutablesFolder) {
    char16_t out[qoPath_buffer];
    {
        EnvVar e("RZ_BASE_DIR", "/opt/rz/");
        ASSERT_TRUE(qoPath_get_module_dir(out));
        EXPECT_EQ(std::u16string(out), u"/opt/rz");
    }
    {
        EnvVar e("RZ_BASE_DIR", "/");
        ASSERT_TRUE(qoPath_get_module_dir(out));
        // make_module_subdir puts the separator back: no subfolder gives "/" and "tmp" gives
        // "/tmp", never "//tmp".
        EXPECT_EQ(std::u16string(out), u"")
            << "the root is the empty text, as a drive root loses its separator";
        char16_t* p = nullptr;
        ASSERT_TRUE(qoPath_make_module_subdir(&p, nullptr, false));
        EXPECT_EQ(owned(p), u"/");
        ASSERT_TRUE(qoPath_make_module_subdir(&p, u"tmp", false));
        EXPECT_EQ(owned(p), u"/tmp");
    }
    {
        EnvVar e("RZ_BASE_DIR", nullptr);
        ASSERT_TRUE(qoPath_get_module_dir(out));
        char exe[4096];
        // readlink does not add a terminator, so one is written at n, and strrchr then cuts off
        // the executable's own name.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        ASSERT_GT(n, 0);
        exe[n] = 0;
        *std::strrchr(exe, '/') = 0;
        EXPECT_EQ(std::u16string(out), u16(exe));
    }
    {
        // "/" plus 259 units is 260, one past qoPath_max, so the module folder is refused.
        std::string longer = "/" + std::string(259, 'x');
        EnvVar e("RZ_BASE_DIR", longer.c_str());
        EXPECT_FALSE(qoPath_get_module_dir(out));
    }
}

// Without the create flag a missing folder fails and leaves the base null; init(nullptr, false)
// uses the module folder itself as the base.
TEST(ModuleDir, InitCreatesOnlyWhenAsked) {
    TempDir dir;
    EnvVar e("RZ_BASE_DIR", dir.str().c_str());
    qoFile2 f;
    EXPECT_FALSE(f.init(u"data_rzk", false));
    EXPECT_EQ(f.get_base(), nullptr);
    ASSERT_TRUE(f.init(u"temp_rzk", true));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "temp_rzk"));
    ASSERT_TRUE(f.init(nullptr, false));
    EXPECT_EQ(std::u16string(f.get_base()), u16(dir.str()));
}

// Only '/' separates parts, so "dir\\file.txt" has no file name but still has an extension. A dot
// in a folder ("/a.b/c") is not an extension, and a path with no '/' has no name and no folder to
// cut.
TEST(PathFinders, FindExtensionFileNameAndRemoveFileName) {
    struct {
        const char16_t* path;
        const char16_t* ext;  // null: none
        const char16_t* name; // null: none
        const char16_t* dir;  // null: unchanged and null answered
    } cases[] = {
        {u"/a/b/c.wav", u"wav", u"c.wav", u"/a/b"},
        {u"/a.b/c", nullptr, u"c", u"/a.b"},
        {u"c.tar.gz", u"gz", nullptr, nullptr},
        {u"/a/b/", nullptr, u"", u"/a/b"},
        {u"/x", nullptr, u"x", u""},
        {u"dir\\file.txt", u"txt", nullptr, nullptr},
        {u"", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        std::u16string p(c.path);
        // remove_file_name cuts at the last '/' in place and returns the buffer, so "/x" leaves ""
        // and "/a/b/" leaves "/a/b".
        const char16_t* ext = qoPath_find_extension(p.c_str());
        EXPECT_EQ(ext ? std::u16string(ext) : u"<none>", c.ext ? c.ext : u"<none>");
        const char16_t* name = qoPath_find_file_name(p.c_str());
        EXPECT_EQ(name ? std::u16string(name) : u"<none>", c.name ? c.name : u"<none>");
        std::u16string buf = p;
        char16_t* cut = qoPath_remove_file_name(buf.data());
        EXPECT_EQ(cut ? std::u16string(cut) : u"<none>", c.dir ? c.dir : u"<none>");
        // When nothing is cut, the buffer must be left exactly as it was.
        if (!cut) {
            EXPECT_EQ(buf, p);
        }
    }
    // Only "/" counts as a drive root here; a letter-drive spelling does not, and null is false.
    EXPECT_TRUE(qoPath_is_drive_root(u"/"));
    EXPECT_FALSE(qoPath_is_drive_root(u"/a"));
    EXPECT_FALSE(qoPath_is_drive_root(u"D:\\"));
    EXPECT_FALSE(qoPath_is_drive_root(nullptr));
}

// A program stores again the file it holds (a save to its own file): the stored path is the
// source, whole or in part, and must come through.
TEST(PathStore, KeepsThePathWhereverItComesFromAndEmptiesTheBufferOnRefusal) {
    // The source may be the buffer itself or point inside it (its own file name), so qoPath_store
    // must copy overlapping text correctly. A refusal, for 260 units or a null source, empties the
    // buffer.
    const std::u16string longest(qoPath_max, u'a'), over(qoPath_max + 1, u'a');
    enum class From { other, itself, its_name };
    struct {
        const char* what;
        const char16_t* held;
        From from;
        const char16_t* given; // for From::other; null: a null path
        bool ok;
        std::u16string after;
    } cases[] = {
        {"another path", u"/old/a.rzvoice", From::other, u"/new/b.rzvoice", true, u"/new/b.rzvoice"},
        {"the buffer itself", u"/old/a.rzvoice", From::itself, nullptr, true, u"/old/a.rzvoice"},
        {"its own file name", u"/old/a.rzvoice", From::its_name, nullptr, true, u"a.rzvoice"},
        {"259 units", u"/old/a.rzvoice", From::other, longest.c_str(), true, longest},
        {"260 units", u"/old/a.rzvoice", From::other, over.c_str(), false, u""},
        {"null", u"/old/a.rzvoice", From::other, nullptr, false, u""},
        {"the 259 units held", longest.c_str(), From::itself, nullptr, true, longest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Zeroed, then loaded with the held path, so each case starts from a stored path.
        char16_t buffer[qoPath_buffer] = {};
        ASSERT_TRUE(qoPath_store(buffer, c.held));
        // The its_name case points into the middle of the buffer, so the source overlaps the area
        // it is written to.
        const char16_t* source = c.from == From::itself     ? buffer
                                 : c.from == From::its_name ? qoPath_find_file_name(buffer)
                                                            : c.given;
        EXPECT_EQ(qoPath_store(buffer, source), c.ok);
        EXPECT_EQ(std::u16string(buffer), c.after);
    }
    EXPECT_FALSE(qoPath_store(nullptr, u"/a"));
}

// A leading quote takes the text up to the closing quote; otherwise the whole line is taken. Empty
// input, a lone quote and an empty quoted text are refused, as are 260 units.
TEST(CommandLine, FirstArgumentTakesTheQuotedPath) {
    struct {
        std::u16string line;
        bool ok;
        std::u16string arg;
    } cases[] = {
        {u"\"/home/u/my songs/a.rzkop\" -second", true, u"/home/u/my songs/a.rzkop"},
        {u"/plain/path", true, u"/plain/path"},
        {u"", false, u""},
        {u"\"", false, u""},
        {u"\"\"", false, u""},
        {u"\"" + std::u16string(259, u'p') + u"\"", true, std::u16string(259, u'p')},
        {u"\"" + std::u16string(260, u'p') + u"\"", false, u""},
    };
    for (const auto& c : cases) {
        char16_t out[qoPath_buffer];
        // The 'Z' shows that a refusal writes the empty text into out rather than leaving it
        // alone.
        out[0] = u'Z';
        EXPECT_EQ(qoCmdLine_get_first_arg(c.line.c_str(), out), c.ok);
        EXPECT_EQ(std::u16string(out), c.arg);
    }
}

TEST(CommandLine, ARelativeArgumentNamesTheFileOfTheCurrentFolder) {
    TempDir dir;
    char before[4096];
    // The working directory is saved so chdir(before) at the end restores it for later tests.
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(dir.str().c_str()), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string cwd = here;
    // The result is cwd + '/' + name, so with an 8-unit cwd the room is 250 and 8 + 1 + 250 = 259.
    const size_t room = 259 - cwd.size() - 1; // the longest name that still fits beside the slash
    const struct {
        std::string arg;
        bool ok;
        std::string expect;
    } cases[] = {
        {"song.rzkop", true, cwd + "/song.rzkop"},
        {"demo/demo.rzkop", true, cwd + "/demo/demo.rzkop"},
        {"./a/../b//c.rzkop", true, cwd + "/b/c.rzkop"},
        {"../up.rzkop", true, cwd.substr(0, cwd.rfind('/')) + "/up.rzkop"},
        {"/abs/a.rzkop", true, "/abs/a.rzkop"},
        {"", false, ""},
        {std::string(room, 'n'), true, cwd + "/" + std::string(room, 'n')},
        {std::string(room + 1, 'n'), false, ""},
    };
    for (const auto& c : cases) {
        char16_t out[qoPath_buffer] = {};
        EXPECT_EQ(qoPath_from_os_argument(c.arg.c_str(), out), c.ok) << c.arg;
        if (c.ok) {
            EXPECT_EQ(std::u16string(out), std::u16string(c.expect.begin(), c.expect.end())) << c.arg;
        }
    }
    // From "/", joining adds no second slash and ".." stops at the root.
    ASSERT_EQ(chdir("/"), 0);
    char16_t out[qoPath_buffer] = {};
    EXPECT_TRUE(qoPath_from_os_argument("a.rzkop", out));
    EXPECT_EQ(std::u16string(out), u"/a.rzkop") << "the root folder keeps one slash";
    EXPECT_TRUE(qoPath_from_os_argument("../../x/..", out));
    EXPECT_EQ(std::u16string(out), u"/") << "nothing climbs above the root";
    ASSERT_EQ(chdir(before), 0);
}

// A command-line path spelt longer than a path may be is opened by the file's own name when that
// fits (links, "." and ".." read by the system); a spelling that fits stays as given. Otherwise
// it is refused, saying whether it is too long or what the system found.
TEST(CommandLine, ALongSpellingOpensTheFilesOwnNameWhenThatFits) {
    TempDir dir;
    namespace fs = std::filesystem;
    const std::string d = dir.str();
    fs::create_directories(dir.path / "d");
    rztest::write_file(dir.path / "d" / "song.rzkop", "x");
    fs::create_symlink(dir.path / "d", dir.path / "l");
    // A 240-unit folder followed by ".." makes the spelling too long while the file's own name
    // stays short.
    const std::string wide_folder(240, 'w');
    fs::create_directories(dir.path / wide_folder);
    // A file whose own name is longer than a path may be.
    const fs::path deep = dir.path / std::string(200, 'a') / std::string(100, 'b');
    fs::create_directories(deep);
    rztest::write_file(deep / "deep.rzkop", "x");
    // 150 "/." segments add 300 bytes, enough to push any spelling here past 259 units.
    std::string dots;
    for (int i = 0; i < 150; ++i)
        dots += "/.";
    std::string beyond_the_system;
    // 3000 "/a" segments make 6000 bytes pointing at nothing, so the system reports ENOENT.
    for (int i = 0; i < 3000; ++i)
        beyond_the_system += "/a";
    // The resolved name that every successful long spelling must come back as; links are followed,
    // so the "l" spellings give it too.
    const std::string own = d + "/d/song.rzkop";
    const struct {
        const char* what;
        std::string arg;
        int result;
        std::string expect;
    } cases[] = {
        {"dots", d + "/d" + dots + "/song.rzkop", 0, own},
        {"a long folder and its \"..\"", d + "/" + wide_folder + "/../d/song.rzkop", 0, own},
        {"through a link", d + "/l" + dots + "/song.rzkop", 0, own},
        {"repeated slashes", d + std::string(300, '/') + "d/song.rzkop", 0, own},
        {"a spelling that fits stays as given", d + "/l/./song.rzkop", 0, d + "/l/./song.rzkop"},
        {"missing", d + dots + "/gone.rzkop", ENOENT, ""},
        {"a file for a folder", d + "/d/song.rzkop" + dots + "/x", ENOTDIR, ""},
        {"the file's own name is too long", deep.string() + dots + "/deep.rzkop", qoPath_k_too_long, ""},
        {"the file's own name, as given", (deep / "deep.rzkop").string(), qoPath_k_too_long, ""},
        {"longer than the system takes, and missing", beyond_the_system, ENOENT, ""},
        {"longer than the system takes, the file's own name fits",
         d + "/d" + dots + dots + dots + dots + dots + dots + dots + dots + dots + dots + dots + dots + dots +
             dots + dots + "/song.rzkop",
         0, own},
        {"a name longer than the system takes", d + "/" + std::string(300, 'n') + "/../d/song.rzkop",
         qoPath_k_too_long, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char16_t out[qoPath_buffer] = {u'Z'};
        EXPECT_EQ(qoPath_from_os_argument_or_resolved(c.arg.c_str(), out), c.result);
        EXPECT_EQ(std::u16string(out), std::u16string(c.expect.begin(), c.expect.end()));
    }
    // A relative name from a folder whose own name is already long: its file's name is too long.
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // From inside deep, even a bare name resolves to a path over 259 units, so it is refused as
    // too long.
    ASSERT_EQ(chdir(deep.c_str()), 0);
    char16_t out[qoPath_buffer] = {};
    EXPECT_EQ(qoPath_from_os_argument_or_resolved("deep.rzkop", out), qoPath_k_too_long);
    ASSERT_EQ(chdir((dir.path / "d").c_str()), 0);
    // "." plus 300 bytes of "/." is too long as spelt but resolves to the short own name.
    EXPECT_EQ(qoPath_from_os_argument_or_resolved(("." + dots + "/song.rzkop").c_str(), out), 0);
    EXPECT_EQ(std::u16string(out), std::u16string(own.begin(), own.end()));
    ASSERT_EQ(chdir(before), 0);
}

// A file name is bytes: one that is not UTF-8 keeps them from the system's path to ours and
// back, each byte of an ill-formed sequence held as U+DC00 + byte; UTF-8 converts as it does
// everywhere, and a lone surrogate no name can give goes out as U+FFFD.
TEST(OsPath, ANameThatIsNotUtf8KeepsItsBytesThroughTheRoundTrip) {
    // Each case must survive qoPath_from_os and then qoPath_to_os byte for byte; for example 0xFF
    // becomes U+DCFF and goes back to 0xFF.
    const struct {
        std::string os;
        std::u16string ours;
    } cases[] = {
        {"/m/a.wav", u"/m/a.wav"},
        {"/m/\xE6\x9B\xB2.wav", u"/m/\u66F2.wav"},
        {"/m/\xF0\x9F\x98\x80", u"/m/\U0001F600"},
        {"/m/bad_\xFF\xFE_name.wav", u"/m/bad_\xDCFF\xDCFE_name.wav"},
        {"/m/cut\xE6\x9B", u"/m/cut\xDCE6\xDC9B"},
        {"/m/\xC0\x80", u"/m/\xDCC0\xDC80"},                 // an over-long zero
        {"/m/\xED\xB2\x80", u"/m/\xDCED\xDCB2\xDC80"},       // a surrogate in three bytes
        {"/m/\xF0\x90\x82\x80\x80", u"/m/\U00010080\xDC80"}, // a pair then a stray byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        char16_t ours[qoPath_buffer] = {};
        ASSERT_TRUE(qoPath_from_os(c.os.c_str(), ours));
        EXPECT_EQ(std::u16string(ours), c.ours);
        char* back = nullptr;
        ASSERT_TRUE(qoPath_to_os(ours, &back));
        EXPECT_EQ(std::string(back), c.os);
        std::free(back);
    }
    char* out = nullptr;
    // Lone surrogates in our text cannot come from a name, so each goes out as EF BF BD, the UTF-8
    // of U+FFFD.
    ASSERT_TRUE(qoPath_to_os(u"/m/\xD800x\xDC00", &out));
    EXPECT_EQ(std::string(out), "/m/\xEF\xBF\xBDx\xEF\xBF\xBD");
    std::free(out);
    // 259 units of three bytes each fit; one unit more does not.
    std::string longest = "/";
    // "/" plus 258 three-byte characters is 259 units in 775 bytes; the extra 0xFF becomes one
    // more unit, U+DCFF, making 260.
    for (int i = 0; i < 258; ++i)
        longest += "\xE6\x9B\xB2";
    char16_t ours[qoPath_buffer] = {};
    EXPECT_TRUE(qoPath_from_os(longest.c_str(), ours));
    EXPECT_FALSE(qoPath_from_os((longest + "\xFF").c_str(), ours));
}

// %s takes a char16_t text, %hs a UTF-8 char text ("n\xC3\xA9" gives "né"), %x lowercase hex, %c a
// char16_t; zero padding puts the sign first, giving "-0012".
TEST(FormatPath, FormatsIntoThePathBufferOrRefuses) {
    char16_t out[qoPath_buffer];
    ASSERT_TRUE(qoWide_format_path(out, u"%s/%hs_%03d.%x%%%c", u"/d\u3042", "n\xC3\xA9", 7, 255, u'!'));
    EXPECT_EQ(std::u16string(out), u"/d\u3042/n\u00E9_007.ff%!");
    ASSERT_TRUE(qoWide_format_path(out, u"[%-4s|%4d|%05d]", u"ab", -12, -12));
    EXPECT_EQ(std::u16string(out), u"[ab  | -12|-0012]");
    std::u16string fill(259, u'f');
    EXPECT_TRUE(qoWide_format_path(out, u"%s", fill.c_str()));
    // 260 units is refused, and out is left empty rather than cut short.
    EXPECT_FALSE(qoWide_format_path(out, u"%s!", fill.c_str()));
    EXPECT_EQ(out[0], 0);
    // An unknown conversion, a lone trailing '%' and a null %s argument are each refused.
    EXPECT_FALSE(qoWide_format_path(out, u"%q", 1));
    EXPECT_FALSE(qoWide_format_path(out, u"100%"));
    EXPECT_FALSE(qoWide_format_path(out, u"%s", static_cast<const char16_t*>(nullptr)));
}

// Each of the listed punctuation bytes becomes 'x'. A lead byte such as 81, 83, 9F or E0 keeps the
// byte after it as part of the character, even 5C; a following '/' is not taken as a trail and is
// replaced on its own. A name of only "." or ".." is replaced whole, while "..." and ".hidden"
// stay.
TEST(Sanitizer, ReplacesUnsafeBytesButKeepsDoubleByteCharacters) {
    struct {
        std::string in, out;
    } cases[] = {
        {"a:b?c", "axbxc"},
        {"\"*,/:;<>?\\|", "xxxxxxxxxxx"},
        {"\x83\x5C"
         "a",
         "\x83\x5C"
         "a"}, // trail byte 5C is part of the character
        {"\x81\x2F"
         "etc",
         "\x81x"
         "etc"},                    // 2F cannot trail: it is a '/'
        {"\xE0\x7F/", "\xE0\x7Fx"}, // 7F cannot trail
        {"\xF0\x40/", "\xF0\x40x"}, // F0 does not lead here
        {"\x9F\xFC"
         "b",
         "\x9F\xFC"
         "b"},
        {"ab\x81", "ab\x81"}, // a lead before the terminator
        {".", "x"},
        {"..", "xx"},
        {"...", "..."},
        {".hidden", ".hidden"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string buf = c.in;
        qoPath_sanitize_file_name(buf.data());
        EXPECT_EQ(buf, c.out) << c.in;
    }
}

TEST(Folders, EnsureDeleteAndLinks) {
    TempDir dir;
    std::u16string d = u16(dir.str());
    // qoFolder_ensure succeeds when the folder exists already, but creates only one level and
    // fails when a file has the name.
    EXPECT_TRUE(qoFolder_ensure((d + u"/one").c_str()));
    EXPECT_TRUE(qoFolder_ensure((d + u"/one").c_str())) << "already there";
    EXPECT_FALSE(qoFolder_ensure((d + u"/x/y").c_str())) << "one level only";
    rztest::write_file(dir / "file", "f");
    EXPECT_FALSE(qoFolder_ensure((d + u"/file").c_str())) << "a file is not a folder";
    // qoFile_delete refuses folders and removes plain files.
    EXPECT_FALSE(qoFile_delete((d + u"/one").c_str())) << "folders are not deleted as files";
    EXPECT_TRUE(qoFile_delete((d + u"/file").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir / "file"));

    ASSERT_EQ(symlink("one", (dir / "to-folder").c_str()), 0);
    rztest::write_file(dir / "plain", "p");
    ASSERT_EQ(symlink("plain", (dir / "to-file").c_str()), 0);
    char16_t out[qoPath_buffer] = u"untouched";
    // For a link to a folder, the link's raw target, here the relative "one", is written to out
    // unresolved; links to files and plain folders answer false.
    ASSERT_TRUE(qoShell_is_link_to_folder((d + u"/to-folder").c_str(), out));
    EXPECT_EQ(std::u16string(out), u"one") << "the raw target";
    EXPECT_FALSE(qoShell_is_link_to_folder((d + u"/to-file").c_str(), out));
    EXPECT_FALSE(qoShell_is_link_to_folder((d + u"/one").c_str(), out));
}

// HOME and XDG_CONFIG_HOME point into the temporary folder, so user-dirs.dirs is read from cfg.
// Without that file the desktop is $HOME/Desktop and index 1 is $HOME itself.
TEST(SpecialFolders, ComeFromTheXdgUserFolders) {
    TempDir dir;
    EnvVar home("HOME", dir.str().c_str());
    EnvVar config("XDG_CONFIG_HOME", (dir.str() + "/cfg").c_str());
    char16_t out[qoPath_buffer];
    ASSERT_TRUE(qoShell_get_desktop_folder(out));
    EXPECT_EQ(std::u16string(out), u16(dir.str()) + u"/Desktop") << "the default without a file";
    ASSERT_TRUE(qoShell_get_special_folder(out, 1));
    EXPECT_EQ(std::u16string(out), u16(dir.str()));
    std::filesystem::create_directory(dir / "cfg");
    rztest::write_file(dir / "cfg/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                   "XDG_DOCUMENTS_DIR=\"/data/docs\"\n");
    // With the file, $HOME in a value is expanded and absolute values are taken as written.
    ASSERT_TRUE(qoShell_get_special_folder(out, 0));
    EXPECT_EQ(std::u16string(out), u16(dir.str()) + u"/Schreibtisch");
    ASSERT_TRUE(qoShell_get_special_folder(out, 1));
    EXPECT_EQ(std::u16string(out), u"/data/docs");
    std::u16string before = out;
    // Index 2 is refused here even with the file present, as is 5, and out is left unchanged.
    EXPECT_FALSE(qoShell_get_special_folder(out, 2));
    EXPECT_FALSE(qoShell_get_special_folder(out, 5));
    EXPECT_EQ(std::u16string(out), before) << "left as it was";
}

} // namespace
