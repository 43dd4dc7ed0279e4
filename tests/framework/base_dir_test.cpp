/*
 * Tests the base-folder module: read folders a and b that must already exist under the RZ_BASE_DIR
 * root, and a write folder c that is created when set. It also covers opening files from a with
 * fallback to b, joining paths, and making or deleting entries in c. Each test gets a fresh
 * temporary root named through RZ_BASE_DIR. The fixture releases the module before and after each
 * test so no folder setting carries over, and restores the variable it replaced. The helpers turn
 * the module's UTF-16 results into UTF-8 so they compare with std::filesystem strings.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/base/base_dir.h"
#include "framework/base/text.h"

namespace {

namespace fs = std::filesystem;

// Turns a UTF-16 result into an owned UTF-8 string and frees the converted buffer. A null pointer
// becomes the text "(null)", so an unset path reads plainly in a failure message instead of being
// dereferenced.
std::string u8(const char16_t* w) {
    if (!w) return "(null)";
    char* s = nullptr;
    EXPECT_TRUE(qoText_wide_to_utf8(w, &s, nullptr));
    std::string r = s ? s : "";
    std::free(s);
    return r;
}

// Reads from the current position to end of file in 64-byte chunks. The tests rely on it starting
// where the handle is, so a handle not left at its start shows up as a short string.
std::string read_all(FILE* f) {
    std::string s;
    char buf[64];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

class BaseDir : public ::testing::Test {
  protected:
    // The module is released only after RZ_BASE_DIR names the new root, so no folder set by an
    // earlier test stays in place while this test runs.
    void SetUp() override {
        char tmpl[] = "/tmp/rz-basedir-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // Records whether the variable existed at all, not only its value, so TearDown can unset
        // it rather than leave an empty value behind.
        const char* old = std::getenv("RZ_BASE_DIR");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("RZ_BASE_DIR", root_.c_str(), 1);
        qoBaseDir_release();
    }
    void TearDown() override {
        // Release comes before the root is removed, so the module holds no folder under a path
        // that is about to vanish.
        qoBaseDir_release();
        if (had_)
            setenv("RZ_BASE_DIR", old_.c_str(), 1);
        else
            unsetenv("RZ_BASE_DIR");
        fs::remove_all(root_);
    }
    // Lays out files under the root, making their parent folders first; the tests use it before
    // any folder is set in the module.
    void put(const fs::path& rel, const std::string& bytes) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << bytes;
    }
    std::string path(const char* rel) const { return (root_ / rel).string(); }
    fs::path root_;
    bool had_ = false;
    std::string old_;
};

TEST_F(BaseDir, ReadFoldersMustExistAndTheWriteFolderIsCreated) {
    // A read folder that does not exist is refused and stays unset; only the write folder c is
    // ever created.
    EXPECT_FALSE(qoBaseDir_set_a(u"data_a"));
    EXPECT_EQ(qoBaseDir_get_a(), nullptr);
    EXPECT_FALSE(fs::exists(root_ / "data_a")) << "a read folder is never created";
    fs::create_directory(root_ / "data_b");
    EXPECT_TRUE(qoBaseDir_set_b(u"data_b"));
    EXPECT_EQ(u8(qoBaseDir_get_b()), path("data_b"));
    EXPECT_TRUE(qoBaseDir_set_c(u"temp_c"));
    EXPECT_TRUE(fs::is_directory(root_ / "temp_c"));
    EXPECT_EQ(u8(qoBaseDir_get_c()), path("temp_c"));
    // Release clears every folder, so the getters return null again.
    qoBaseDir_release();
    EXPECT_EQ(qoBaseDir_get_b(), nullptr);
    EXPECT_EQ(qoBaseDir_get_c(), nullptr);
}

TEST_F(BaseDir, OpenFileReadsFromAAndFallsBackToB) {
    put("a/sub/both.bin", "from a");
    put("b/sub/both.bin", "from b");
    put("b/sub/only_b.bin", "0123456789");
    put("b/top.bin", "top");
    int size = -1;
    // Before any folder is set, opening fails even though the file exists, and the size output is
    // left at -1.
    EXPECT_EQ(qoBaseDir_open_file(u"sub", u"only_b.bin", u"rb", &size), nullptr) << "no folder set";

    ASSERT_TRUE(qoBaseDir_set_a(u"a"));
    ASSERT_TRUE(qoBaseDir_set_b(u"b"));
    struct Case {
        const char16_t* sub;
        const char16_t* name;
        const char* bytes; // null: nothing opens
    };
    // A name present in both folders comes from a; a name only in b falls back to b; a null or
    // empty sub-folder means the folder itself; a missing file or a null name opens nothing and
    // leaves the size at -1.
    const Case cases[] = {
        {u"sub", u"both.bin", "from a"}, {u"sub", u"only_b.bin", "0123456789"}, {nullptr, u"top.bin", "top"},
        {u"", u"top.bin", "top"},        {u"sub", u"missing.bin", nullptr},     {u"sub", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.name));
        size = -1;
        FILE* f = qoBaseDir_open_file(c.sub, c.name, u"rb", &size);
        if (!c.bytes) {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(size, -1);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(size, static_cast<int>(std::strlen(c.bytes)));
        EXPECT_EQ(read_all(f), c.bytes) << "the position is back at the start";
        // Closing nulls the caller's pointer, so a second close on it reports false instead of
        // closing twice.
        EXPECT_TRUE(qoBaseDir_close_file(&f));
        EXPECT_EQ(f, nullptr);
        EXPECT_FALSE(qoBaseDir_close_file(&f));
    }
}

// A folder and a FIFO named like the file are both passed over. Opening a FIFO for reading could
// block until a writer appears, and the test expects an immediate failure in either mode.
TEST_F(BaseDir, OpenFileOpensOnlyRegularFilesAndNeverWaitsOnAFifo) {
    fs::create_directories(root_ / "a" / "dir.bin");
    ASSERT_EQ(mkfifo((root_ / "a" / "fifo.bin").c_str(), 0600), 0);
    put("b/dir.bin", "regular in b");
    ASSERT_TRUE(qoBaseDir_set_a(u"a"));
    EXPECT_EQ(qoBaseDir_open_file(nullptr, u"fifo.bin", u"rb", nullptr), nullptr);
    EXPECT_EQ(qoBaseDir_open_file(nullptr, u"fifo.bin", u"wb", nullptr), nullptr);
    ASSERT_TRUE(qoBaseDir_set_b(u"b"));
    // The folder dir.bin in a does not count as a hit, so the lookup goes on to b.
    FILE* f = qoBaseDir_open_file(nullptr, u"dir.bin", u"rb", nullptr);
    ASSERT_NE(f, nullptr) << "a folder in a is passed over for the file in b";
    EXPECT_EQ(read_all(f), "regular in b");
    qoBaseDir_close_file(&f);
}

// Size is given only when the mode keeps the existing bytes: 'w' truncates, so no size; 'a'
// reports 3 after "abc" was written, and 'r+' reports 5 after "de" was appended.
TEST_F(BaseDir, OpenFileTakesStdioModesAndGivesNoSizeForWrites) {
    fs::create_directory(root_ / "a");
    ASSERT_TRUE(qoBaseDir_set_a(u"a"));
    int size = -1;
    FILE* f = qoBaseDir_open_file(nullptr, u"new.bin", u"wb", &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, -1) << "no size for a mode beginning with 'w'";
    std::fputs("abc", f);
    qoBaseDir_close_file(&f);

    f = qoBaseDir_open_file(nullptr, u"new.bin", u"ab", &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 3);
    std::fputs("de", f);
    qoBaseDir_close_file(&f);

    f = qoBaseDir_open_file(nullptr, u"new.bin", u"r+b", &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(read_all(f), "abcde");
    qoBaseDir_close_file(&f);

    // Refused modes: an empty one, an unknown letter, an extra trailing letter, an encoding suffix
    // and a non-ASCII character; a null mode fails as well.
    for (const char16_t* bad : {u"", u"x", u"rz", u"r,ccs=UTF-8", u"r\u00e9"}) {
        SCOPED_TRACE(u8(bad));
        EXPECT_EQ(qoBaseDir_open_file(nullptr, u"new.bin", bad, &size), nullptr);
    }
    EXPECT_EQ(qoBaseDir_open_file(nullptr, u"new.bin", nullptr, &size), nullptr);
}

TEST_F(BaseDir, MakePathJoinsWhatIsGiven) {
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
    char16_t* out = nullptr;
    // An absolute sub-folder is used as it stands even with no folder set. A relative one fails
    // for a, b and c alike and leaves the output null.
    ASSERT_TRUE(qoBaseDir_make_path_a(u"/data", &out, u"x.bin"))
        << "an absolute sub-folder needs no folder a";
    EXPECT_EQ(u8(out), "/data/x.bin");
    std::free(out);
    ASSERT_TRUE(qoBaseDir_make_path_a(u"/data", &out, nullptr));
    EXPECT_EQ(u8(out), "/data");
    std::free(out);
    EXPECT_FALSE(qoBaseDir_make_path_a(u"sub", &out, u"x.bin"));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(qoBaseDir_make_path_b(u"sub", &out, u"x.bin"));
    EXPECT_FALSE(qoBaseDir_make_path_c(u"sub", &out, u"x.bin"));

    ASSERT_TRUE(qoBaseDir_set_a(u"a"));
    ASSERT_TRUE(qoBaseDir_set_b(u"b"));
    ASSERT_TRUE(qoBaseDir_set_c(u"c"));
    struct Case {
        bool (*make)(const char16_t*, char16_t**, const char16_t*);
        const char16_t* sub;
        const char16_t* name;
        std::string expected;
    };
    const Case cases[] = {
        {qoBaseDir_make_path_a, u"sub", u"x.bin", path("a/sub/x.bin")},
        {qoBaseDir_make_path_a, u"sub", nullptr, path("a/sub")},
        {qoBaseDir_make_path_a, nullptr, u"x.bin", path("a/x.bin")},
        {qoBaseDir_make_path_a, nullptr, nullptr, path("a")},
        {qoBaseDir_make_path_b, u"sub", u"x.bin", path("b/sub/x.bin")},
        {qoBaseDir_make_path_b, nullptr, u"x.bin", path("b/x.bin")},
        {qoBaseDir_make_path_c, u"sub", u"x.bin", path("c/sub/x.bin")},
        {qoBaseDir_make_path_c, nullptr, u"x.bin", path("c/x.bin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(c.make(c.sub, &out, c.name));
        EXPECT_EQ(u8(out), c.expected);
        std::free(out);
    }
    // The joined path may hold 259 units, never more.
    const size_t room = 259 - path("a/").size();
    std::u16string fits(room, u'n'), over(room + 1, u'n');
    EXPECT_TRUE(qoBaseDir_make_path_a(nullptr, &out, fits.c_str()));
    std::free(out);
    EXPECT_FALSE(qoBaseDir_make_path_a(nullptr, &out, over.c_str()));
    EXPECT_EQ(out, nullptr);
}

// Both calls fail before c is set. Afterwards, creating an existing sub-folder still succeeds, a
// second delete of the same file fails, and delete_file leaves a folder of that name alone.
TEST_F(BaseDir, SubFoldersAndDeletionsHappenInTheWriteFolder) {
    EXPECT_FALSE(qoBaseDir_create_subdir(u"logs")) << "no folder c";
    EXPECT_FALSE(qoBaseDir_delete_file(u"logs", u"x.txt"));
    ASSERT_TRUE(qoBaseDir_set_c(u"c"));
    EXPECT_TRUE(qoBaseDir_create_subdir(u"logs"));
    EXPECT_TRUE(fs::is_directory(root_ / "c" / "logs"));
    EXPECT_TRUE(qoBaseDir_create_subdir(u"logs")) << "an existing folder is fine";
    put("c/logs/x.txt", "x");
    EXPECT_TRUE(qoBaseDir_delete_file(u"logs", u"x.txt"));
    EXPECT_FALSE(fs::exists(root_ / "c" / "logs" / "x.txt"));
    EXPECT_FALSE(qoBaseDir_delete_file(u"logs", u"x.txt")) << "nothing left to delete";
    EXPECT_FALSE(qoBaseDir_delete_file(nullptr, u"logs")) << "a folder is not deleted as a file";
    EXPECT_TRUE(fs::is_directory(root_ / "c" / "logs"));
}

} // namespace
