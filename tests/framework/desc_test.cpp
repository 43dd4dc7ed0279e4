/*
 * Tests qoDesc, the handle that reads and writes files and memory blocks, along with the varint
 * coding beside it. Reads over a file or a caller's block are bounded by its size, for seeks,
 * counted strings, skips and varints. A write handle on a path writes to a temporary file beside
 * the target, which replaces the target only when close succeeds; a refused step leaves the old
 * file and no extra entry. rzp_fault_arm makes a chosen system step fail, and FaultGuard clears it
 * on every exit. Run as root, the user cases save under other identities and check owner, group
 * and mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bytes.h"
#include "as_user.h"
#include "framework/base/desc.h"
#include "framework/platform/os/files.h"
#include "temp_dir.h"

using rztest::Bytes;
using rztest::TempDir;
using rztest::u16;

namespace {

// Copies the builder's bytes into a string so a whole written file can be compared with what is
// read back.
std::string bytes_of(const Bytes& b) {
    return std::string(b.vec().begin(), b.vec().end());
}

// Clears any armed fault when the scope ends, including after a failed ASSERT, so no fault fires
// in a later test.
struct FaultGuard {
    ~FaultGuard() { rzp_fault_clear(); }
};

// Reading exactly to the end succeeds and one byte more fails. seek(1, -4) from position 10 lands
// on 6, and two two-byte elements read from there are "6789".
TEST(DescRead, FileHandleReadsToTheEndAndNoFurther) {
    TempDir dir;
    rztest::write_file(dir / "ten", "0123456789");
    qoDesc d;
    ASSERT_TRUE(d.open_file_r(u16((dir / "ten").string()).c_str()));
    int size = 0, pos = -1;
    ASSERT_TRUE(d.get_size(&size));
    EXPECT_EQ(size, 10);
    char buf[11] = {};
    EXPECT_TRUE(d.read(buf, 1, 10));
    EXPECT_STREQ(buf, "0123456789");
    EXPECT_FALSE(d.read(buf, 1, 1));
    ASSERT_TRUE(d.get_pos(&pos));
    EXPECT_EQ(pos, 10);
    EXPECT_TRUE(d.seek(1, -4));
    EXPECT_TRUE(d.read(buf, 2, 2));
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_TRUE(d.seek(2, 0)) << "a file may seek to its end";
    EXPECT_TRUE(d.close());
    EXPECT_FALSE(d.get_size(&size)) << "an empty handle has no size";
    EXPECT_TRUE(d.close()) << "closing twice is harmless";
}

// Reads take whole elements. Asking for three four-byte elements from an 8-byte block takes the
// two that fit and moves the position to 8, yet the call still reports failure.
TEST(DescRead, MemoryHandleReadsElementByElementUpToTheSize) {
    const uint8_t block[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    qoDesc d;
    ASSERT_TRUE(d.set_memory_r(block, 8));
    int32_t v[3] = {0, 0, 0};
    EXPECT_TRUE(d.read(v, 4, 2));
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_FALSE(d.read(v + 2, 4, 1));
    ASSERT_TRUE(d.seek(0, 0));
    EXPECT_FALSE(d.read(v, 4, 3)) << "the third element passes the size";
    int pos = -1;
    d.get_pos(&pos);
    EXPECT_EQ(pos, 8) << "the elements that fitted were taken";
    // A null block or a zero size is refused.
    EXPECT_FALSE(d.set_memory_r(nullptr, 8));
    EXPECT_FALSE(d.set_memory_r(block, 0));
}

// Origins 0, 1 and 2 count from the start, the current position and the end. Unlike a file, a
// memory handle refuses its end position 10, so 9 is the last place it can seek to. A refused seek
// leaves the position unchanged: from 5, +4 gives 9, but +5 fails and stays at 5. Origins outside
// 0 to 2 fail.
TEST(DescRead, MemorySeekStaysInsideTheBlock) {
    const uint8_t block[10] = {};
    struct {
        int from, origin, offset;
        bool ok;
        int pos;
    } cases[] = {
        {0, 2, 0, false, 0},  {0, 2, -1, true, 9},  {0, 0, 9, true, 9}, {0, 0, 10, false, 0},
        {0, 0, -1, false, 0}, {5, 1, -5, true, 0},  {5, 1, 4, true, 9}, {5, 1, 5, false, 5},
        {3, 3, 0, false, 3},  {3, -1, 0, false, 3},
    };
    for (const auto& c : cases) {
        qoDesc d;
        ASSERT_TRUE(d.set_memory_r(block, 10));
        ASSERT_TRUE(d.seek(0, c.from));
        EXPECT_EQ(d.seek(c.origin, c.offset), c.ok) << c.origin << "," << c.offset << " from " << c.from;
        int pos = -1;
        d.get_pos(&pos);
        EXPECT_EQ(pos, c.pos);
    }
}

// A string is a 32-bit count followed by that many bytes. A zero count succeeds with a null text.
// A negative count, a count longer than the bytes left, or a count field cut short fails, and the
// text is set to null.
TEST(DescRead, StringsAreCountedAndBoundedByTheData) {
    struct {
        const char* why;
        Bytes data;
        bool ok;
        const char* text; // null: no text handed out
    } cases[] = {
        {"plain", Bytes().i32(3).tag("abc"), true, "abc"},
        {"count 0 gives no text", Bytes().i32(0), true, nullptr},
        {"negative count", Bytes().i32(-1).tag("abcd"), false, nullptr},
        {"count beyond the data", Bytes().i32(5).tag("abcd"), false, nullptr},
        {"huge count", Bytes().i32(0x7FFFFFF0).tag("abcd"), false, nullptr},
        {"count cut short", Bytes().u16(3), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        qoDesc d;
        ASSERT_TRUE(d.set_memory_r(c.data.vec().data(), static_cast<int>(c.data.vec().size())));
        // The pointer starts as a nonzero dummy, so the test sees whether the call writes null
        // rather than leaving the old value.
        char* text = reinterpret_cast<char*>(0x1);
        EXPECT_EQ(d.read_string_alloc(&text), c.ok);
        if (c.text) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        std::free(text);
    }
}

// The buffer needs the count plus one byte: 3 into 4 fits, but 4 into 4 does not. Count 7 into 8
// would fit, yet fails because the data holds only four bytes. The last buffer byte is zero in
// every case.
TEST(DescRead, FixedStringNeedsRoomForItsTerminator) {
    struct {
        int count;
        int buffer;
        bool ok;
    } cases[] = {{3, 4, true}, {4, 4, false}, {0, 1, true}, {-2, 8, false}, {7, 8, false}};
    for (const auto& c : cases) {
        Bytes b = Bytes().i32(c.count).tag("abcd");
        qoDesc d;
        ASSERT_TRUE(d.set_memory_r(b.vec().data(), static_cast<int>(b.vec().size())));
        std::vector<char> buf(static_cast<size_t>(c.buffer), 'Z');
        EXPECT_EQ(d.read_string_fixed(buf.data(), c.buffer), c.ok) << c.count << " into " << c.buffer;
        EXPECT_EQ(buf.back(), 0) << "always terminated";
        if (c.ok) {
            EXPECT_EQ(std::string(buf.data()), std::string("abcd", static_cast<size_t>(c.count)));
        }
    }
}

// From position 2 of a 6-byte block, skipping 4 reaches the end, while 5 would pass it. A refused
// skip, including a negative or huge count, leaves the position at 2. A file follows the same
// rule: after 4 of its 6 bytes, skipping 3 fails, and the next read still gets "ef".
TEST(DescRead, SkipRefusesMissingBytesAndMovesNothing) {
    const uint8_t block[6] = {};
    struct {
        int n;
        bool ok;
        int pos;
    } cases[] = {{0, true, 2}, {4, true, 6}, {5, false, 2}, {-1, false, 2}, {0x7FFFFFFF, false, 2}};
    for (const auto& c : cases) {
        qoDesc d;
        ASSERT_TRUE(d.set_memory_r(block, 6));
        ASSERT_TRUE(d.seek(0, 2));
        EXPECT_EQ(d.skip(c.n), c.ok) << c.n;
        int pos = -1;
        d.get_pos(&pos);
        EXPECT_EQ(pos, c.pos) << c.n;
    }
    TempDir dir;
    rztest::write_file(dir / "f", "abcdef");
    qoDesc f;
    ASSERT_TRUE(f.open_file_r(u16((dir / "f").string()).c_str()));
    EXPECT_TRUE(f.skip(4));
    EXPECT_FALSE(f.skip(3));
    char c2[2];
    EXPECT_TRUE(f.read(c2, 1, 2));
    EXPECT_EQ(std::string(c2, 2), "ef");
}

// Each byte carries seven bits, low group first, and its high bit says another byte follows; 0x80
// 0x01 gives 0 + (1 << 7) = 128. Five bytes hold 35 bits, enough for 32, so reading stops after
// five and a sixth is refused. A lone continuation byte runs out of data at position 1.
TEST(DescRead, VarintsStopAfterFiveBytes) {
    struct {
        Bytes data;
        bool ok;
        uint32_t value;
        int pos;
    } cases[] = {
        {Bytes().u8(0x7F), true, 127, 1},
        {Bytes().u8(0x80).u8(0x01), true, 128, 2},
        {Bytes().u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x0F), true, 0xFFFFFFFFu, 5},
        {Bytes().u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x01), false, 0, 5},
        {Bytes().u8(0x80), false, 0, 1},
    };
    for (const auto& c : cases) {
        qoDesc d;
        ASSERT_TRUE(d.set_memory_r(c.data.vec().data(), static_cast<int>(c.data.vec().size())));
        int v = 0;
        EXPECT_EQ(d.read_varint(&v), c.ok);
        if (c.ok) {
            EXPECT_EQ(static_cast<uint32_t>(v), c.value);
        }
        int pos = -1;
        d.get_pos(&pos);
        EXPECT_EQ(pos, c.pos) << "no sixth byte is read";
    }
}

// Sparse files of each size are made with ftruncate. Sizes are reported as int; the test expects
// 0x7FFFFFFE to open, and 0x7FFFFFFF or more to be refused.
TEST(DescRead, RefusesAFileOfTwoGigabytesLessOne) {
    TempDir dir;
    struct {
        off_t size;
        bool ok;
    } cases[] = {{0x7FFFFFFE, true}, {0x7FFFFFFF, false}, {0x80000000LL, false}};
    for (const auto& c : cases) {
        auto p = dir / "sparse";
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), c.size), 0);
        std::fclose(f);
        qoDesc d;
        EXPECT_EQ(d.open_file_r(u16(p.string()).c_str()), c.ok) << c.size;
        int size = 0;
        if (c.ok && d.get_size(&size)) {
            EXPECT_EQ(size, 0x7FFFFFFE);
        }
    }
}

// ---- writing ------------------------------------------------------------------------------

TEST(DescWrite, WritesOnAMemoryOrReadHandleFailAndChangeNothing) {
    // A memory or read handle refuses every form of write and leaves its size, position and block
    // untouched. A handle with nothing open fails too, unless nothing is asked to be written.
    const uint8_t block[4] = {1, 2, 3, 4};
    qoDesc m;
    ASSERT_TRUE(m.set_memory_r(block, 4));
    EXPECT_FALSE(m.write("x", 1, 1));
    EXPECT_FALSE(m.write_text("x"));
    EXPECT_FALSE(m.write_string("x"));
    EXPECT_FALSE(m.write_varint(5, nullptr));
    EXPECT_FALSE(m.write_formatted("%d", 5));
    int size = 0, pos = -1;
    m.get_size(&size);
    m.get_pos(&pos);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(block[0], 1);
    EXPECT_TRUE(m.write("x", 0, 1)) << "nothing to write succeeds whatever the handle";
    qoDesc empty;
    EXPECT_FALSE(empty.write("x", 1, 1));
}

// Size trace: write_string(nullptr) writes a count of 0 (4 bytes); "ab" takes 4 + 2; write_text
// writes bare bytes ("" none, "T" one); the three varints take 1 + 2 + 5 = 8, added to counter;
// and "k=42;" is 5. That makes 24 in all.
TEST(DescWrite, SaveWritesEveryFormAndGrowsSizeAndPosition) {
    TempDir dir;
    auto target = dir / "out.bin";
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(u16(target.string()).c_str()));
    int counter = 0;
    EXPECT_TRUE(d.write_string(nullptr));
    EXPECT_TRUE(d.write_string("ab"));
    EXPECT_TRUE(d.write_text(""));
    EXPECT_TRUE(d.write_text("T"));
    EXPECT_TRUE(d.write_varint(127, &counter));
    EXPECT_TRUE(d.write_varint(128, &counter));
    EXPECT_TRUE(d.write_varint(0xFFFFFFFFu, &counter));
    EXPECT_EQ(counter, 8);
    EXPECT_TRUE(d.write_formatted("%s=%d;", "k", 42));
    int size = 0;
    d.get_size(&size);
    EXPECT_EQ(size, 4 + 6 + 1 + 8 + 5);
    // Patch the first count the way writers patch their sizes.
    EXPECT_TRUE(d.seek(0, 0));
    EXPECT_TRUE(d.write("\x09\x00\x00\x00", 1, 4));
    d.get_size(&size);
    EXPECT_EQ(size, 24) << "a write inside the data does not grow the size";
    // The position goes back to the end before closing. The file must then hold the patched count
    // 9 where the null string's 0 was written.
    EXPECT_TRUE(d.seek(2, 0));
    ASSERT_TRUE(d.close());
    EXPECT_EQ(rztest::read_file(target), bytes_of(Bytes()
                                                      .i32(9)
                                                      .i32(2)
                                                      .tag("abT")
                                                      .u8(0x7F)
                                                      .u8(0x80)
                                                      .u8(0x01)
                                                      .u8(0xFF)
                                                      .u8(0xFF)
                                                      .u8(0xFF)
                                                      .u8(0xFF)
                                                      .u8(0x0F)
                                                      .tag("k=42;")));
}

// 259 characters fit the formatting scratch and 260 do not. The refusal fails the whole save, so
// the target, which did not exist, is never created.
TEST(DescWrite, FormattedTextMustFitTheScratch) {
    TempDir dir;
    auto target = dir / "f.txt";
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(u16(target.string()).c_str()));
    std::string fits(259, 'a'), over(260, 'b');
    EXPECT_TRUE(d.write_formatted("%s", fits.c_str()));
    EXPECT_FALSE(d.write_formatted("%s", over.c_str()));
    EXPECT_FALSE(d.close()) << "a refused text fails the save, which would miss it";
    EXPECT_FALSE(std::filesystem::exists(target));
}

// From 0x7FFFFFF0, 20 more bytes would pass 0x7FFFFFFF and are refused. 2 × 0x40000000 is 2^31,
// which must not wrap to a small size. Abandon then removes the temporary file, leaving the folder
// empty.
TEST(DescWrite, RefusesToCarryAFilePastTwoGigabytes) {
    TempDir dir;
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(u16((dir / "big").string()).c_str()));
    ASSERT_TRUE(d.seek(0, 0x7FFFFFF0));
    EXPECT_FALSE(d.write("0123456789abcdefghij", 1, 20));
    EXPECT_FALSE(d.write("0123456789", 2, 0x40000000)) << "the product is worked in 64 bits";
    EXPECT_FALSE(d.seek(1, 0x10)) << "past the largest size";
    d.abandon();
    EXPECT_TRUE(dir.names().empty());
}

// set_file_w wraps a stream the caller opened and starts the size at the stream's position, 3 here
// because the stream was seeked to its end. Writing "de" brings the handle's position only to 2,
// so the size stays 3 even though the bytes land at the file's end.
TEST(DescWrite, PlainWriteHandleStartsItsSizeAtTheStreamPosition) {
    TempDir dir;
    auto p = dir / "log";
    rztest::write_file(p, "abc");
    FILE* f = std::fopen(p.c_str(), "a+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    qoDesc d;
    ASSERT_TRUE(d.set_file_w(f));
    int size = 0, pos = -1;
    d.get_size(&size);
    EXPECT_EQ(size, 3);
    EXPECT_TRUE(d.write_text("de"));
    d.get_size(&size);
    EXPECT_EQ(size, 3) << "the position (2) has not passed the starting size";
    EXPECT_TRUE(d.close());
    EXPECT_EQ(rztest::read_file(p), "abcde");
    (void)pos;
}

// ---- saving through a temporary file ------------------------------------------------------

TEST(DescSave, TheTargetChangesOnlyWhenTheSaveCloses) {
    // While the save is open, the target still holds "old" and a second entry, the temporary file,
    // sits beside it. Close puts the new bytes in place and that entry disappears.
    TempDir dir;
    auto target = dir / "doc.rzkop";
    rztest::write_file(target, "old");
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(u16(target.string()).c_str()));
    EXPECT_TRUE(d.write_text("new data"));
    EXPECT_EQ(rztest::read_file(target), "old");
    EXPECT_EQ(dir.names().size(), 2u) << "the temporary file lies beside the target";
    EXPECT_TRUE(d.close());
    EXPECT_EQ(rztest::read_file(target), "new data");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"doc.rzkop"});
}

// Each save step is made to fail, both over an existing file and for a new one. Every case must
// leave the old content, or no file, and nothing else in the folder.
TEST(DescSave, AnyFailedStepKeepsTheTargetAndLeavesNoTemporaryFile) {
    FaultGuard guard;
    struct {
        const char* step;
        rzpFault fault;
    } cases[] = {{"write", rzpFault::write},
                 {"flush", rzpFault::flush},
                 {"sync", rzpFault::sync},
                 {"close", rzpFault::close},
                 {"rename", rzpFault::rename}};
    for (bool existing : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.step) + (existing ? " over a file" : " of a new file"));
            TempDir dir;
            auto target = dir / "settings.bin";
            if (existing) rztest::write_file(target, "keep me");
            qoDesc* d = new qoDesc;
            ASSERT_TRUE(d->open_file_w(u16(target.string()).c_str()));
            rzp_fault_arm(c.fault);
            bool wrote = d->write_text("replacement");
            // Only a write fault makes the write call fail; the flush, sync, close and rename
            // faults must show up at close.
            EXPECT_EQ(wrote, c.fault != rzpFault::write);
            EXPECT_FALSE(d->close_and_delete());
            rzp_fault_clear();
            if (existing) {
                EXPECT_EQ(rztest::read_file(target), "keep me");
                EXPECT_EQ(dir.names(), std::vector<std::string>{"settings.bin"});
            } else {
                EXPECT_TRUE(dir.names().empty());
            }
        }
    }
}

TEST(DescSave, EveryRefusedWriteFailsTheSave) {
    // Each refusal comes between two good writes; the save must not commit what is left.
    struct Case {
        const char* what;
        bool (*refuse)(qoDesc& d);
    } cases[] = {
        {"past the largest size",
         [](qoDesc& d) {
             int pos = 0;
             d.get_pos(&pos);
             // True only if the seek worked, the 20-byte write past the limit was refused, and the
             // position went back, so the following good write continues where it was.
             return d.seek(0, 0x7FFFFFF0) && !d.write("0123456789abcdefghij", 1, 20) && d.seek(0, pos);
         }},
        {"null data", [](qoDesc& d) { return !d.write(nullptr, 1, 4); }},
        {"negative element size", [](qoDesc& d) { return !d.write("abcd", -1, 4); }},
        {"negative count", [](qoDesc& d) { return !d.write("abcd", 1, -4); }},
        {"null text", [](qoDesc& d) { return !d.write_text(nullptr); }},
        {"text beyond the scratch",
         [](qoDesc& d) { return !d.write_formatted("%s", std::string(300, 'x').c_str()); }},
        {"seek before the start", [](qoDesc& d) { return !d.seek(0, -1); }},
        {"unknown seek origin", [](qoDesc& d) { return !d.seek(7, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto target = dir / "song.rzkop";
        rztest::write_file(target, "the user's song");
        qoDesc d;
        ASSERT_TRUE(d.open_file_w(u16(target.string()).c_str()));
        ASSERT_TRUE(d.write_text("part one"));
        // The refusal must really have happened for the case to count. The good write after it
        // does not clear the failure, and close must still report it.
        ASSERT_TRUE(c.refuse(d));
        d.write_text(" part two");
        EXPECT_FALSE(d.close());
        EXPECT_EQ(rztest::read_file(target), "the user's song");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"song.rzkop"});
    }
}

// Abandon removes the temporary file and empties the handle, so the later close succeeds with
// nothing to commit.
TEST(DescSave, AbandonDropsTheSave) {
    TempDir dir;
    auto target = dir / "a.wav";
    rztest::write_file(target, "before");
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(u16(target.string()).c_str()));
    EXPECT_TRUE(d.write_text("partial"));
    d.abandon();
    EXPECT_EQ(rztest::read_file(target), "before");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"a.wav"});
    EXPECT_TRUE(d.close()) << "the handle is empty after abandon";
}

// The replacing file takes the old file's mode, 0640 here.
TEST(DescSave, KeepsThePermissionsOfTheFileItReplaces) {
    TempDir dir;
    auto target = dir / "p";
    rztest::write_file(target, "x");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(u16(target.string()).c_str()));
    EXPECT_TRUE(d.write_text("y"));
    ASSERT_TRUE(d.close());
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Who saves over whose file, and what the file is afterwards. A save needs the right to write
// the file it replaces; the new file keeps the old one's owner and group wherever the saver
// may give them, and a set-id bit goes where its owner or group could not be kept.
struct OwnerCase {
    const char* what;
    // The identity the save runs under through rztest::as_user.
    rztest::UserIds saver;
    uid_t folder_uid; // the folder's owner; its group is the shared group
    mode_t folder_mode;
    uid_t file_uid;
    gid_t file_gid;
    mode_t file_mode;
    bool through_link; // the save names a link beside the file
    int refused;       // the reason of a refused save; 0 when it goes through
    // Owner, group and mode expected on the file afterwards, checked whether or not the save went
    // through.
    uid_t uid_after;
    gid_t gid_after;
    mode_t mode_after;
};

constexpr uid_t k_root = 0;
// Identities: root; a plain user with only its own group; the same user who is also in the shared
// group.
const rztest::UserIds k_as_root{0, 0, {}};
const rztest::UserIds k_as_user{rztest::k_plain_uid, rztest::k_plain_gid, {}};
const rztest::UserIds k_as_member{rztest::k_plain_uid, rztest::k_plain_gid, {rztest::k_shared_gid}};
// Short aliases for the table: the plain user and group, the shared group, and a stranger user and
// group.
constexpr uid_t U = rztest::k_plain_uid;
constexpr gid_t UG = rztest::k_plain_gid;
constexpr gid_t SG = rztest::k_shared_gid;
constexpr uid_t O = rztest::k_stranger_uid;
constexpr gid_t OG = rztest::k_stranger_gid;

// A read-only file refuses even its owner with EACCES, directly or through a link, while root
// keeps owner, group and mode, set-user-ID included. A group member saving in a shared folder
// becomes the owner and keeps the group, so 06775 becomes 02775. Where the group cannot be kept,
// it falls to the saver's and set-group-ID is dropped, so 02775 becomes 0775. A folder the saver
// cannot write refuses even a writable file.
const OwnerCase k_owner_cases[] = {
    {"the owner over its own read-only song", k_as_user, U, 0755, U, UG, 0444, false, EACCES, U, UG, 0444},
    {"the owner through a link to its own read-only song", k_as_user, U, 0755, U, UG, 0444, true, EACCES, U,
     UG, 0444},
    {"root over a read-only song", k_as_root, U, 0755, U, UG, 0444, false, 0, U, UG, 0444},
    {"root over a user's private song", k_as_root, U, 0755, U, UG, 0640, false, 0, U, UG, 0640},
    {"root through a link to a user's private song", k_as_root, U, 0755, U, UG, 0640, true, 0, U, UG, 0640},
    {"root over a user's set-user-ID file", k_as_root, U, 0755, U, UG, 04755, false, 0, U, UG, 04755},
    {"a member of the file's group in a shared folder", k_as_member, k_root, 0777, O, SG, 0660, false, 0, U,
     SG, 0660},
    {"a member of the group over another's set-id file", k_as_member, k_root, 0777, O, SG, 06775, false, 0, U,
     SG, 02775},
    {"the owner over its set-group-ID file of a group it is not in", k_as_user, U, 0755, U, SG, 02775, false,
     0, U, UG, 0775},
    {"a stranger over another's set-id file in a folder open to all", k_as_user, k_root, 0777, O, OG, 06777,
     false, 0, U, UG, 0777},
    {"the owner over its writable file in a folder of root's", k_as_user, k_root, 0755, U, UG, 0666, false,
     EACCES, U, UG, 0666},
};

// Runs only as root, which can give files away and switch identities. Each case builds the folder
// and file, and optionally a link, then saves as the case's user and compares the result.
TEST(DescSaveUsers, ASaveNeedsTheRightToWriteAndKeepsOwnerAndGroupWhereItMay) {
    if (::geteuid() != 0) GTEST_SKIP() << "other users' files need root";
    for (const OwnerCase& c : k_owner_cases) {
        SCOPED_TRACE(c.what);
        TempDir top;
        // 0755 lets a switched user pass through the top folder to reach the folder inside.
        ASSERT_EQ(chmod(top.path.c_str(), 0755), 0);
        const auto folder = top / "songs";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ASSERT_EQ(chown(folder.c_str(), c.folder_uid, rztest::k_shared_gid), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        const auto file = folder / "song.rzkop";
        rztest::write_file(file, "old");
        ASSERT_EQ(chown(file.c_str(), c.file_uid, c.file_gid), 0);
        ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
        auto named = file;
        if (c.through_link) {
            named = folder / "link.rzkop";
            ASSERT_EQ(symlink("song.rzkop", named.c_str()), 0);
        }
        const std::vector<std::string> names_before = rztest::names_in(folder);
        const std::u16string path = u16(named.string());
        // 0 saved; else the reason the save was refused at its start (100 when it failed later).
        const int answer = rztest::as_user(c.saver, [&] {
            qoDesc d;
            // errno is cleared first. A refusal that sets nothing, or a value of 100 or more,
            // reads as 99, which keeps it apart from 0 and from 100.
            errno = 0;
            if (!d.open_file_w(path.c_str())) return errno > 0 && errno < 100 ? errno : 99;
            return d.write_text("new") && d.close() ? 0 : 100;
        });
        EXPECT_EQ(answer, c.refused);
        EXPECT_EQ(rztest::read_file(file), c.refused ? "old" : "new");
        EXPECT_EQ(rztest::names_in(folder), names_before) << "no temporary file is left";
        struct stat st;
        // lstat rather than stat, so a link left in place of the file fails the regular-file
        // check.
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, c.uid_after);
        EXPECT_EQ(st.st_gid, c.gid_after);
        EXPECT_EQ(st.st_mode & 07777, c.mode_after);
    }
}

// A failed save's reason is what the system said at the step that failed; it is the reason of
// the calling thread's last save, and only of its path, so that a box never shows the reason of
// another save.
TEST(DescSave, TheReasonOfAFailedSaveIsThatOfTheThreadsLastSaveOfItsPath) {
    FaultGuard guard;
    TempDir dir;
    rztest::write_file(dir / "plain", "a file, not a folder");
    const std::u16string a = u16((dir / "a.rzkop").string());
    const std::u16string b = u16((dir / "b.rzkop").string());
    // One save attempt. The fault is armed only after the open succeeds and is cleared before
    // returning.
    const auto save = [](const std::u16string& path, rzpFault fault, bool armed) {
        qoDesc d;
        if (!d.open_file_w(path.c_str())) return false;
        if (armed) rzp_fault_arm(fault);
        const bool ok = d.write_text("x") && d.close();
        rzp_fault_clear();
        return ok;
    };
    // After each row, its path's reason is read. An armed fault reports EIO, a later success on
    // the same path clears it to 0, and a missing folder or a folder that is a file reports the
    // system's error with the folder flag set.
    struct Row {
        const char* what;
        std::u16string path;
        rzpFault fault;
        bool armed;
        int code_after; // the reason of the row's path, then
        bool folder_after;
    } rows[] = {
        {"the rename of a fails", a, rzpFault::rename, true, EIO, false},
        {"a write of a fails", a, rzpFault::write, true, EIO, false},
        {"a is saved", a, rzpFault::write, false, 0, false},
        {"the sync of a fails", a, rzpFault::sync, true, EIO, false},
        {"b is saved after it", b, rzpFault::write, false, 0, false},
        {"a in a folder that is a file", u16((dir / "plain" / "a.rzkop").string()), rzpFault::write, false,
         ENOTDIR, true},
        {"a in a missing folder", u16((dir / "gone" / "a.rzkop").string()), rzpFault::write, false, ENOENT,
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const bool saved = save(r.path, r.fault, r.armed);
        EXPECT_EQ(saved, r.code_after == 0);
        const qoSaveError got = qoDesc_last_save_error(r.path.c_str());
        EXPECT_EQ(got.code, r.code_after);
        EXPECT_EQ(got.folder, r.folder_after);
        // Once a row has saved another path, a's reason reads 0, because only the thread's last
        // save keeps a reason.
        if (r.path != a) {
            EXPECT_EQ(qoDesc_last_save_error(a.c_str()).code, 0) << "another path's save came since";
        }
    }
    // Another thread's failure is that thread's.
    std::thread other([&] { EXPECT_FALSE(save(b, rzpFault::rename, true)); });
    other.join();
    // The other thread's failed save of b is not seen here, and a null path has no reason.
    EXPECT_EQ(qoDesc_last_save_error(b.c_str()).code, 0);
    EXPECT_EQ(qoDesc_last_save_error(nullptr).code, 0);
}

// A save through links whose file lies in a folder where none can be made names that folder,
// not the link's own (which is writable), also when a link names it relative to its own place;
// a later failure of another kind names no folder.
TEST(DescSave, AFolderThatCannotBeWrittenIsTheFolderOfTheFileALinkLeadsTo) {
    // Three links lead to files in missing folders: an absolute link, a relative one resolved from
    // the link's own folder, and a link to that link. The folder reported is the target's, in the
    // unnormalised form with its ".." part kept.
    TempDir dir;
    std::filesystem::create_directory(dir / "links");
    std::filesystem::create_symlink(dir / "gone" / "song.rzkop", dir / "links" / "far.rzkop");
    std::filesystem::create_symlink("../gone/deeper/song.rzkop", dir / "links" / "near.rzkop");
    std::filesystem::create_symlink("near.rzkop", dir / "links" / "chain.rzkop");
    struct Row {
        const char* link;
        std::string folder;
    } rows[] = {
        {"far.rzkop", (dir / "gone").string()},
        {"near.rzkop", (dir / "links" / ".." / "gone" / "deeper").string()},
        {"chain.rzkop", (dir / "links" / ".." / "gone" / "deeper").string()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.link);
        const std::u16string path = u16((dir / "links" / r.link).string());
        qoDesc d;
        EXPECT_FALSE(d.open_file_w(path.c_str()));
        const qoSaveError got = qoDesc_last_save_error(path.c_str());
        EXPECT_EQ(got.code, ENOENT);
        EXPECT_TRUE(got.folder);
        EXPECT_EQ(std::u16string(got.folder_path), u16(r.folder));
    }
    // A rename fault after a good open reports EIO with no folder flag and an empty folder path.
    FaultGuard guard;
    const std::u16string plain = u16((dir / "links" / "plain.rzkop").string());
    qoDesc d;
    ASSERT_TRUE(d.open_file_w(plain.c_str()));
    rzp_fault_arm(rzpFault::rename);
    EXPECT_FALSE(d.write_text("x") && d.close());
    rzp_fault_clear();
    const qoSaveError got = qoDesc_last_save_error(plain.c_str());
    EXPECT_EQ(got.code, EIO);
    EXPECT_FALSE(got.folder);
    EXPECT_EQ(got.folder_path[0], 0);
}

// A folder at the target path, or a missing parent folder, refuses the open. The folder stays, and
// nothing is added beside it.
TEST(DescSave, FailsWhenTheTargetCannotBeReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    qoDesc d;
    EXPECT_FALSE(d.open_file_w(u16((dir / "folder").string()).c_str()))
        << "a folder is not replaced by a file";
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"folder"});
    EXPECT_FALSE(d.open_file_w(u16((dir / "missing" / "x").string()).c_str())) << "no folder to save in";
    // A file where a folder of the path should be fails the save, but names no refusal of the
    // target's kind: the box says only that the save failed.
    rztest::write_file(dir / "plain", "p");
    const std::u16string under_file = u16((dir / "plain" / "x").string());
    EXPECT_FALSE(d.open_file_w(under_file.c_str()));
    EXPECT_EQ(qoDesc_save_refusal(under_file.c_str()), qoSaveRefusal::none);
}

// What lies at a save's path, made in a fresh folder: "f" a regular file, "p" a FIFO, "d" a
// folder, "l..." links. The save is of "s".
struct SaveTargetCase {
    const char* what;
    void (*make)(const std::filesystem::path& dir);
    bool saved;            // the save succeeds
    const char* written;   // the file that then holds the new bytes, else null
    qoSaveRefusal refusal; // what qoDesc_save_refusal says of "s" before the save
};

// The target text is stored as given, so a relative target resolves from the link's own folder.
void link_at(const std::filesystem::path& dir, const char* name, const std::string& to) {
    ASSERT_EQ(symlink(to.c_str(), (dir / name).c_str()), 0) << name;
}

// Regular files, nothing, and links that end at a regular or missing file are saved into the file
// at the end of the chain, and the links stay. A FIFO or folder, directly or through links, is
// refused with its kind, and a loop of links is refused as having no target.
const SaveTargetCase k_save_targets[] = {
    {"a regular file", [](const std::filesystem::path& d) { rztest::write_file(d / "s", "old"); }, true, "s",
     qoSaveRefusal::none},
    {"nothing", [](const std::filesystem::path&) {}, true, "s", qoSaveRefusal::none},
    {"a relative link to a regular file",
     [](const std::filesystem::path& d) {
         rztest::write_file(d / "f", "old");
         link_at(d, "s", "f");
     },
     true, "f", qoSaveRefusal::none},
    {"a link to a link to a regular file in another folder",
     [](const std::filesystem::path& d) {
         std::filesystem::create_directory(d / "sub");
         rztest::write_file(d / "sub" / "f", "old");
         link_at(d / "sub", "l2", "f"); // relative to its own folder, not the first link's
         link_at(d, "s", (d / "sub" / "l2").string());
     },
     true, "sub/f", qoSaveRefusal::none},
    {"a link to a missing file", [](const std::filesystem::path& d) { link_at(d, "s", "f"); }, true, "f",
     qoSaveRefusal::none},
    {"a link to a FIFO",
     [](const std::filesystem::path& d) {
         ASSERT_EQ(mkfifo((d / "p").c_str(), 0600), 0);
         link_at(d, "s", "p");
     },
     false, nullptr, qoSaveRefusal::not_regular},
    {"a link to a link to a FIFO",
     [](const std::filesystem::path& d) {
         ASSERT_EQ(mkfifo((d / "p").c_str(), 0600), 0);
         link_at(d, "l", "p");
         link_at(d, "s", "l");
     },
     false, nullptr, qoSaveRefusal::not_regular},
    {"a link to a folder",
     [](const std::filesystem::path& d) {
         std::filesystem::create_directory(d / "d");
         link_at(d, "s", "d");
     },
     false, nullptr, qoSaveRefusal::folder},
    {"a FIFO", [](const std::filesystem::path& d) { ASSERT_EQ(mkfifo((d / "s").c_str(), 0600), 0); }, false,
     nullptr, qoSaveRefusal::not_regular},
    {"a folder", [](const std::filesystem::path& d) { std::filesystem::create_directory(d / "s"); }, false,
     nullptr, qoSaveRefusal::folder},
    {"a loop of links",
     [](const std::filesystem::path& d) {
         link_at(d, "l", "s");
         link_at(d, "s", "l");
     },
     false, nullptr, qoSaveRefusal::no_target},
};

// Every entry of a folder, by name, with its kind and (for regular files) its bytes, and the
// target of each link.
std::vector<std::string> survey(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        // Names are relative to the surveyed folder, so expected lists carry no temporary path.
        const std::string name = e.path().lexically_relative(dir).string();
        if (e.is_symlink())
            out.push_back(name + " -> " + std::filesystem::read_symlink(e.path()).string());
        else if (e.is_regular_file())
            out.push_back(name + " = " + rztest::read_file(e.path()));
        else if (e.is_fifo())
            out.push_back(name + " fifo");
        else if (e.is_directory())
            out.push_back(name + " folder");
        else
            out.push_back(name + " other");
    }
    // Sorted because the iterator's order is not fixed.
    std::sort(out.begin(), out.end());
    return out;
}

// The file systems a save may meet: one with renames that never replace, one without them
// (a hard link takes their place), and one without hard links either (FAT, some network file
// systems), where the save looks and then renames.
struct FileSystemKind {
    const char* what;
    std::vector<rzpFault> lacks;
    // Played for the save's last step only; what that step did not ask for is cleared.
    void arm() const {
        // Arms every fault listed; an empty list arms none, which leaves the full set of calls to
        // the save.
        for (rzpFault f : lacks)
            rzp_fault_arm(f);
    }
};
const FileSystemKind k_file_systems[] = {
    {"renames that never replace", {}},
    {"no renames that never replace", {rzpFault::rename_flag}},
    {"neither those renames nor hard links", {rzpFault::rename_flag, rzpFault::hard_link}},
};

// For each file system kind and target, the expected survey is the starting one with the written
// file's "old" entry swapped for "new"; everything else, links included, must stay. The faults are
// armed only before close, the step that replaces the file.
TEST(DescSave, ReplacesOnlyARegularFileOrNothingAndLeavesLinksInPlace) {
    for (const FileSystemKind& fs : k_file_systems)
        for (const SaveTargetCase& c : k_save_targets) {
            SCOPED_TRACE(std::string(fs.what) + ": " + c.what);
            TempDir dir;
            c.make(dir.path);
            std::vector<std::string> want = survey(dir.path);
            if (c.written) {
                // Where no file was there, there is no "old" entry, so the erase removes nothing
                // and "new" is only added.
                want.erase(std::remove(want.begin(), want.end(), std::string(c.written) + " = old"),
                           want.end());
                want.push_back(std::string(c.written) + " = new");
                std::sort(want.begin(), want.end());
            }
            const std::u16string s = u16((dir / "s").string());
            EXPECT_EQ(qoDesc_save_refusal(s.c_str()), c.refusal);
            qoDesc d;
            const bool opened = d.open_file_w(s.c_str());
            EXPECT_EQ(opened, c.saved);
            if (opened) {
                EXPECT_TRUE(d.write_text("new"));
                fs.arm();
                EXPECT_TRUE(d.close());
                rzp_fault_clear();
            }
            EXPECT_EQ(survey(dir.path), want);
        }
}

TEST(DescSave, WhatComesAtTheTargetDuringTheSaveIsNeverReplaced) {
    // The target is looked at when the save starts and again just before the rename: a FIFO
    // or a folder put there in between stays, and the save fails.
    struct Case {
        const char* what;
        bool existing;
        bool folder;
    } cases[] = {{"a FIFO over the file", true, false},
                 {"a FIFO where nothing was", false, false},
                 {"a folder where nothing was", false, true}};
    for (const FileSystemKind& fs : k_file_systems)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fs.what) + ": " + c.what);
            TempDir dir;
            rztest::write_file(dir / "f", "old");
            // s links to f; for the cases where nothing was there, f is then removed, so the save
            // starts on a dangling link.
            ASSERT_EQ(symlink("f", (dir / "s").c_str()), 0);
            if (!c.existing) std::filesystem::remove(dir / "f");
            qoDesc d;
            ASSERT_TRUE(d.open_file_w(u16((dir / "s").string()).c_str()));
            EXPECT_TRUE(d.write_text("new"));
            // After the save has started, f is swapped for a FIFO or a folder. Close must see it
            // on its second look and fail, leaving f and the link as they are.
            std::filesystem::remove(dir / "f");
            if (c.folder)
                std::filesystem::create_directory(dir / "f");
            else
                ASSERT_EQ(mkfifo((dir / "f").c_str(), 0600), 0);
            fs.arm();
            EXPECT_FALSE(d.close());
            rzp_fault_clear();
            EXPECT_EQ(survey(dir.path),
                      (std::vector<std::string>{c.folder ? "f folder" : "f fifo", "s -> f"}));
        }
}

// Covers every 7-bit group boundary, from 127/128 and 0x3FFF/0x4000 up to 0xFFFFFFFF in five
// bytes. The buffer is prefilled with 0xEE; encode must zero the bytes it leaves unused, give the
// length get_size reports, and decode back to the value.
TEST(Varint, SizesAndEncodingsAtEveryBoundary) {
    struct {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x80, 0x80, 0x01}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x80, 0x80, 0x80, 0x01}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000000, {0x80, 0x80, 0x80, 0x80, 0x01}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const auto& c : cases) {
        uint8_t buf[5];
        std::memset(buf, 0xEE, 5);
        int n = 0;
        qoVarint_encode(buf, &n, c.value);
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), c.bytes) << c.value;
        for (int i = n; i < 5; i++)
            EXPECT_EQ(buf[i], 0);
        EXPECT_EQ(qoVarint_get_size(c.value), n);
        int back = 0;
        ASSERT_TRUE(qoVarint_decode(&back, c.bytes.data(), n));
        EXPECT_EQ(static_cast<uint32_t>(back), c.value);
    }
    // Decoding refuses six bytes whose fifth still marks a continuation, and any call given no
    // bytes.
    int v = 0;
    const uint8_t six[6] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    EXPECT_FALSE(qoVarint_decode(&v, six, 6));
    EXPECT_FALSE(qoVarint_decode(&v, six, 0));
}

} // namespace
