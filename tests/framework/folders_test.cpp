/*
 * Tests the folder helpers: a search by extension that reports each match to a callback, a copy
 * that rebuilds only a tree's folders, a tree removal, and a move of one path over another. Each
 * test works in a fresh mkdtemp folder holding a "tree" to act on and an "outside" folder whose
 * files links point at, so checks can tell whether an operation reached through a link. Paths go
 * in as UTF-16 made from the UTF-8 filesystem path and come back through the callback as UTF-16,
 * converted again for comparison. Removal failures are checked through the first-error record, and
 * an armed fault index makes a chosen removal fail.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/first_error.h"
#include "framework/base/folders.h"
#include "framework/platform/os/folders.h"
#include "framework/base/text.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The converted buffer is copied, then released with std::free; a failed conversion fails the test
// and gives an empty string.
std::u16string u16(const fs::path& p) {
    char16_t* w = nullptr;
    EXPECT_TRUE(qoText_utf8_to_wide(p.c_str(), &w));
    std::u16string s = w ? w : u"";
    std::free(w);
    return s;
}

// Same as u16 in the other direction; a null result gives an empty string.
std::string utf8_text(const char16_t* w) {
    char* s = nullptr;
    EXPECT_TRUE(qoText_wide_to_utf8(w, &s, nullptr));
    std::string r = s ? s : "";
    std::free(s);
    return r;
}

using rztest::read_file;
using rztest::write_file;

// Every entry under a folder, links not followed, as relative paths ("sub/", "a.txt", "l@").
std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> out;
    // Without follow_directory_symlink the iterator does not enter a linked folder, so such a link
    // is listed once as "name@" and nothing under it appears.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = fs::relative(it->path(), root);
        if (it->is_symlink())
            out.insert(rel.string() + "@");
        else if (it->is_directory())
            out.insert(rel.string() + "/");
        else
            out.insert(rel.string());
    }
    return out;
}

class FolderWalk : public ::testing::Test {
  protected:
    // The outside files let later checks prove that nothing reached through a link was changed or
    // removed.
    void SetUp() override {
        char tmpl[] = "/tmp/rz-folders-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        tree_ = root_ / "tree";
        outside_ = root_ / "outside";
        fs::create_directories(tree_);
        fs::create_directories(outside_ / "deep");
        write_file(outside_ / "keep.wav", "outside");
        write_file(outside_ / "deep" / "keep2.wav", "outside");
        // Tests that need the error record call qoError_init themselves.
        qoError_release();
    }
    void TearDown() override {
        // Passing -1 here keeps a fault armed by one test from carrying into the next.
        rzp_remove_tree_fault_arm(-1);
        qoError_release();
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root_, ec);
    }
    fs::path root_, tree_, outside_;
};

struct Found {
    std::vector<std::string> paths;
    int stop_after = -1;
    // Returning false stops the search. With stop_after 2, the first path gives size 1 < 2 and the
    // walk goes on, while the second gives 2 < 2, which is false.
    static bool fn(void* user, const char16_t* path) {
        auto* f = static_cast<Found*>(user);
        f->paths.push_back(utf8_text(path));
        return f->stop_after < 0 || static_cast<int>(f->paths.size()) < f->stop_after;
    }
    // lexically_relative works on the path text only, without touching the filesystem.
    std::set<std::string> relative_to(const fs::path& base) const {
        std::set<std::string> out;
        for (const auto& p : paths)
            out.insert(fs::path(p).lexically_relative(base).string());
        return out;
    }
};

// Only the text after the last dot counts: ".wav" matches, while "wav" with no dot, "x.wav.bak",
// "y.wave" and "z.wa" do not. A folder named folder.wav is never reported. The upper-case "WAV"
// query still matches lower-case names.
TEST_F(FolderWalk, SearchMatchesTheLastExtensionIgnoringAsciiCase) {
    for (const char* name :
         {"a.wav", "b.Wav", "C.WAV", "x.wav.bak", "wav", "y.wave", "z.wa", ".wav", "e\xC3\xA9.wav"})
        write_file(tree_ / name, "x");
    fs::create_directory(tree_ / "folder.wav");
    fs::create_directory(tree_ / "sub");
    write_file(tree_ / "sub" / "d.wav", "x");

    Found f;
    ASSERT_TRUE(qoFolder_search_files(u16(tree_).c_str(), u"WAV", false, Found::fn, &f));
    EXPECT_EQ(f.relative_to(tree_),
              (std::set<std::string>{"a.wav", "b.Wav", "C.WAV", ".wav", "e\xC3\xA9.wav"}));

    Found r;
    ASSERT_TRUE(qoFolder_search_files(u16(tree_).c_str(), u"wav", true, Found::fn, &r));
    EXPECT_EQ(r.relative_to(tree_),
              (std::set<std::string>{"a.wav", "b.Wav", "C.WAV", ".wav", "e\xC3\xA9.wav", "sub/d.wav"}));
}

// The out and loop links are never entered, so outside/keep.wav is not found through out and the
// loop back to tree ends nothing. The dangling link is not reported.
TEST_F(FolderWalk, SearchNeverFollowsALinkToAFolderAndEndsOnACycle) {
    write_file(tree_ / "a.wav", "x");
    fs::create_directory(tree_ / "sub");
    write_file(tree_ / "sub" / "b.wav", "x");
    fs::create_directory_symlink(outside_, tree_ / "out");
    fs::create_directory_symlink(tree_, tree_ / "sub" / "loop");
    fs::create_symlink(outside_ / "keep.wav", tree_ / "linked.wav");
    fs::create_symlink(root_ / "missing.wav", tree_ / "dangling.wav");

    Found f;
    ASSERT_TRUE(qoFolder_search_files(u16(tree_).c_str(), u"wav", true, Found::fn, &f));
    EXPECT_EQ(f.relative_to(tree_), (std::set<std::string>{"a.wav", "sub/b.wav", "linked.wav"}))
        << "a link to a file is a file; a link to a folder is never entered";
    // The count of three also proves no path was reported twice.
    EXPECT_EQ(f.paths.size(), 3u);
}

// A callback stop makes the search return false. A missing folder, a file given as the folder, or
// a null argument also return false, and the callback is never called.
TEST_F(FolderWalk, SearchStopsWhenTheCallbackSaysSoAndFailsOnAMissingFolder) {
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        write_file(tree_ / name, "x");
    Found f;
    f.stop_after = 2;
    EXPECT_FALSE(qoFolder_search_files(u16(tree_).c_str(), u"wav", false, Found::fn, &f));
    EXPECT_EQ(f.paths.size(), 2u);

    Found none;
    EXPECT_FALSE(qoFolder_search_files(u16(root_ / "missing").c_str(), u"wav", false, Found::fn, &none));
    EXPECT_FALSE(qoFolder_search_files(u16(tree_ / "a.wav").c_str(), u"wav", false, Found::fn, &none));
    EXPECT_FALSE(qoFolder_search_files(nullptr, u"wav", false, Found::fn, &none));
    EXPECT_FALSE(qoFolder_search_files(u16(tree_).c_str(), nullptr, false, Found::fn, &none));
    EXPECT_TRUE(none.paths.empty());
}

// The name lengths put each full path at an exact size. If tree_ were 27 bytes, the first name
// would be 260-27-1-4 = 228 n's plus ".wav", and with the slash the path comes to 260. All of it
// is ASCII, so bytes equal UTF-16 units.
TEST_F(FolderWalk, SearchSkipsNamesThatAUtf16PathCannotCarry) {
    write_file(tree_ / "bad\xFF.wav", "x");         // not UTF-8: its UTF-16 form would name another file
    write_file(tree_ / "bad\xEF\xBF\xBD.wav", "x"); // the name the bad one would turn into
    // A path of 260 units, one over the limit, and one of 259.
    write_file(tree_ / (std::string(260 - tree_.string().size() - 1 - 4, 'n') + ".wav"), "x");
    const std::string longest = std::string(259 - tree_.string().size() - 1 - 4, 'm') + ".wav";
    write_file(tree_ / longest, "x");
    write_file(tree_ / "ok.wav", "x");
    Found f;
    ASSERT_TRUE(qoFolder_search_files(u16(tree_).c_str(), u"wav", false, Found::fn, &f));
    EXPECT_EQ(f.relative_to(tree_), (std::set<std::string>{"ok.wav", "bad\xEF\xBF\xBD.wav", longest}));
}

// Only the real folders a, a/b and c are made. Files are not copied, the two folder links are not
// followed, and the loop link cannot recurse.
TEST_F(FolderWalk, CopyTreeMakesTheFoldersAloneAndNotThroughLinks) {
    const fs::path src = tree_, dst = root_ / "copy";
    write_file(src / "file.txt", "x");
    fs::create_directories(src / "a" / "b");
    fs::create_directories(src / "c");
    write_file(src / "a" / "inner.txt", "x");
    fs::create_directory_symlink(outside_, src / "out");
    fs::create_directory_symlink(src, src / "a" / "loop");
    ASSERT_TRUE(qoFolder_copy_tree(u16(dst).c_str(), u16(src).c_str()));
    EXPECT_EQ(listing(dst), (std::set<std::string>{"a/", "a/b/", "c/"}));

    const fs::path files_only = root_ / "files_only", dst2 = root_ / "copy2";
    fs::create_directory(files_only);
    write_file(files_only / "x.bin", "x");
    // A source holding only files still yields the destination folder itself, empty.
    ASSERT_TRUE(qoFolder_copy_tree_fwd(u16(dst2).c_str(), u16(files_only).c_str()));
    EXPECT_TRUE(fs::is_directory(dst2));
    EXPECT_TRUE(listing(dst2).empty()) << "a source of files only gives the destination alone";
}

TEST_F(FolderWalk, CopyTreeFailsOnAMissingSourceOrAnUnmakeableDestination) {
    EXPECT_FALSE(qoFolder_copy_tree(u16(root_ / "d").c_str(), u16(root_ / "missing").c_str()));
    write_file(root_ / "file", "x");
    // An existing file at the destination fails, and so does a destination whose parent does not
    // exist.
    EXPECT_FALSE(qoFolder_copy_tree(u16(root_ / "file").c_str(), u16(tree_).c_str()));
    EXPECT_FALSE(qoFolder_copy_tree(u16(root_ / "no" / "such" / "parent").c_str(), u16(tree_).c_str()));
}

TEST_F(FolderWalk, CopyTreeIntoItsOwnSourceEndsAtThePathLimit) {
    // Each level copied adds a level to the source; the 259-unit limit ends it with a failure.
    const std::string level(50, 's');
    // Each copied level adds a slash and 50 's' units, 51 units in all, so the source keeps
    // growing until the limit stops it.
    fs::create_directory(tree_ / level);
    EXPECT_FALSE(qoFolder_copy_tree(u16(tree_ / level).c_str(), u16(tree_).c_str()));
}

TEST_F(FolderWalk, RemoveTreeDeletesLinksButNeverWhatTheyPointAt) {
    fs::create_directories(tree_ / "a" / "b");
    write_file(tree_ / "top.txt", "x");
    write_file(tree_ / "a" / "b" / "deep.txt", "x");
    fs::create_directory_symlink(outside_, tree_ / "out");
    fs::create_directory_symlink(outside_, tree_ / "a" / "b" / "out2");
    fs::create_symlink(outside_ / "keep.wav", tree_ / "a" / "file-link");
    // The loop and up links point back into the tree. Removal must delete them as links rather
    // than descend through them.
    fs::create_directory_symlink(tree_, tree_ / "a" / "loop");
    fs::create_directory_symlink(tree_ / "a", tree_ / "a" / "b" / "up");
    const auto before = listing(outside_);

    ASSERT_TRUE(qoError_init());
    ASSERT_TRUE(qoFolder_remove_tree(u16(tree_).c_str()));
    // symlink_status checks that nothing at all, not even a dangling link, is left at the tree
    // path.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree_)));
    EXPECT_EQ(listing(outside_), before);
    EXPECT_EQ(read_file(outside_ / "keep.wav"), "outside");
    EXPECT_FALSE(qoError_is_set());
}

TEST_F(FolderWalk, RemoveTreeRefusesWhatIsNotAFolder) {
    write_file(root_ / "file", "x");
    fs::create_directory_symlink(outside_, root_ / "link");
    const auto before = listing(outside_);
    ASSERT_TRUE(qoError_init());
    // A file, a link to a folder and a missing path are each refused, as is a null path further
    // down.
    for (const fs::path& p : {root_ / "file", root_ / "link", root_ / "missing"}) {
        SCOPED_TRACE(p.string());
        EXPECT_FALSE(qoFolder_remove_tree(u16(p).c_str()));
    }
    EXPECT_FALSE(qoFolder_remove_tree(nullptr));
    EXPECT_TRUE(fs::exists(root_ / "file"));
    EXPECT_TRUE(fs::is_symlink(root_ / "link"));
    EXPECT_EQ(listing(outside_), before) << "removing a link to a folder never empties the folder";
    EXPECT_FALSE(qoError_is_set()) << "a refusal is not a removal failure";
}

TEST_F(FolderWalk, RemoveTreeStopsAtTheFirstFailureAndRecordsItsPath) {
    fs::create_directory(tree_ / "only");
    write_file(tree_ / "only" / "f.txt", "x");
    ASSERT_TRUE(qoError_init());
    // Removal goes children first, so index 0 is the file, index 1 the folder "only", and index 2
    // the tree. The record stores "rmv:" plus the failed path.
    rzp_remove_tree_fault_arm(0); // the first removal: only/f.txt
    EXPECT_FALSE(qoFolder_remove_tree(u16(tree_).c_str()));
    char text[qoERROR_TEXT_SIZE];
    qoError_get_text(text, sizeof text);
    EXPECT_EQ(std::string(text), "rmv:" + (tree_ / "only" / "f.txt").string());
    EXPECT_TRUE(fs::exists(tree_ / "only" / "f.txt")) << "nothing after the failure was tried";

    // A reset is needed, or the second failure's path would be dropped behind the first.
    qoError_reset();
    rzp_remove_tree_fault_arm(2); // f.txt, only, then the tree itself
    EXPECT_FALSE(qoFolder_remove_tree(u16(tree_).c_str()));
    qoError_get_text(text, sizeof text);
    EXPECT_EQ(std::string(text), "rmv:" + tree_.string());
    EXPECT_TRUE(fs::is_directory(tree_));
    EXPECT_TRUE(listing(tree_).empty());
}

enum class Kind { none, file, folder, file_link };

// A folder gets an "inner" file holding the tag, so what() can tell which side a folder came from.
void make(const fs::path& p, Kind k, const std::string& tag, const fs::path& outside) {
    switch (k) {
    case Kind::none:
        break;
    case Kind::file:
        write_file(p, tag);
        break;
    case Kind::folder:
        fs::create_directory(p);
        write_file(p / "inner", tag);
        break;
    case Kind::file_link:
        fs::create_symlink(outside / "keep.wav", p);
        break;
    }
}

// What lies at a path: "" nothing, "f:<bytes>" a file, "d:<bytes of inner>" a folder, "l" a link.
std::string what(const fs::path& p) {
    // symlink_status reports a link as "l" without following it to its target.
    const auto st = fs::symlink_status(p);
    if (!fs::exists(st)) return "";
    if (fs::is_symlink(st)) return "l";
    if (fs::is_directory(st)) return "d:" + read_file(p / "inner");
    return "f:" + read_file(p);
}

TEST_F(FolderWalk, MoveOverReplacesOnlyWhenAskedAndNeverLosesEitherSide) {
    struct Case {
        Kind src, dst;
        bool replace;
        bool ok;
        const char* dst_after;
        const char* src_after;
    };
    // Without replace, an existing destination fails and both sides stay. With replace, the source
    // moves over a file, a folder or a link. A missing source fails and leaves the destination as
    // it was.
    const Case cases[] = {
        {Kind::file, Kind::none, false, true, "f:S", ""},
        {Kind::file, Kind::none, true, true, "f:S", ""},
        {Kind::folder, Kind::none, false, true, "d:S", ""},
        {Kind::file, Kind::file, false, false, "f:D", "f:S"},
        {Kind::file, Kind::file, true, true, "f:S", ""},
        {Kind::file, Kind::folder, false, false, "d:D", "f:S"},
        {Kind::file, Kind::folder, true, true, "f:S", ""},
        {Kind::folder, Kind::folder, false, false, "d:D", "d:S"},
        {Kind::folder, Kind::folder, true, true, "d:S", ""},
        {Kind::folder, Kind::file, true, true, "d:S", ""},
        {Kind::file, Kind::file_link, true, true, "f:S", ""},
        {Kind::none, Kind::file, true, false, "f:D", ""},
        {Kind::none, Kind::folder, true, false, "d:D", ""},
        {Kind::none, Kind::none, true, false, "", ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        const fs::path dir = root_ / ("case" + std::to_string(i++));
        fs::create_directory(dir);
        const fs::path src = dir / "src", dst = dir / "dst";
        make(src, c.src, "S", outside_);
        make(dst, c.dst, "D", outside_);
        EXPECT_EQ(qoFile_move_over(u16(dst).c_str(), u16(src).c_str(), c.replace), c.ok);
        EXPECT_EQ(what(dst), c.dst_after);
        EXPECT_EQ(what(src), c.src_after);
        std::set<std::string> expected;
        // The expected listing comes only from the two outcomes; for "d:S" with an empty source it
        // is {"dst/", "dst/inner"}. Any other entry would be something set aside during the move.
        if (*c.dst_after)
            expected.insert(c.dst_after[0] == 'd' ? "dst/" : (c.dst_after[0] == 'l' ? "dst@" : "dst"));
        if (c.dst_after[0] == 'd') expected.insert("dst/inner");
        if (*c.src_after) expected.insert(c.src_after[0] == 'd' ? "src/" : "src");
        if (c.src_after[0] == 'd') expected.insert("src/inner");
        EXPECT_EQ(listing(dir), expected) << "nothing set aside is left behind";
    }
    // The file_link case replaced a link to outside/keep.wav, and this check shows the target
    // still holds its bytes.
    EXPECT_EQ(read_file(outside_ / "keep.wav"), "outside") << "a replaced link's target is untouched";
}

TEST_F(FolderWalk, AFailedMoveOverAFolderPutsTheFolderBack) {
    // A folder cannot move into itself: the rename fails after the destination was set aside.
    fs::create_directory(tree_ / "dst");
    write_file(tree_ / "dst" / "inner", "D");
    // The source is tree_ and the destination lies inside it, so the rename has to fail.
    EXPECT_FALSE(qoFile_move_over(u16(tree_ / "dst").c_str(), u16(tree_).c_str(), true));
    EXPECT_EQ(read_file(tree_ / "dst" / "inner"), "D");
    EXPECT_EQ(listing(tree_), (std::set<std::string>{"dst/", "dst/inner"}));
}

} // namespace
