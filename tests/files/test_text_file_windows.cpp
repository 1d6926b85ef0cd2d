// The file layer on Windows: what is read, what is refused, and that no failed
// save costs the old file a byte. Paths go in as UTF-8, as everywhere else.
#include "patterned_bytes.h"
#include "platform/files/atomic_file_writer.h"
#include "platform/files/text_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace orvelin::platform::files;
using orvelin::testing::patterned;

namespace {

// Reads in binary mode, so \r\n and \0 come back exactly as stored. A file that cannot be opened
// yields a marker no expected content equals, so a missing file fails the comparison instead of
// reading as empty.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<unreadable>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so a loop that reuses one name keeps no tail from a longer earlier case.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// The functions under test take UTF-8 strings, and u8string gives them the path in UTF-8 whatever
// the ANSI code page is.
std::string utf8(const fs::path& path) { return path.u8string(); }

// A fresh folder in the user's temporary folder, removed with its contents.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id plus test name keeps parallel runs, and the tests within one run, out of each
        // other's folders. remove_all clears anything left by an earlier run before
        // create_directories must report that it made the folder.
        folder_ = fs::temp_directory_path() /
                  ("orvelin-" + std::to_string(GetCurrentProcessId()) + "-" + test->name());
        fs::remove_all(folder_);
        ASSERT_TRUE(fs::create_directories(folder_));
    }
    // Windows refuses to delete read-only files and some tests leave one behind, so attributes are
    // reset before removal. Errors are swallowed so cleanup never throws.
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder_, ignored);
    }

    // u8path turns the UTF-8 name into a wide path, so names outside the ANSI code page reach the
    // file system whole.
    fs::path path(const std::string& name) const { return folder_ / fs::u8path(name); }

    // Only top-level names are listed. Tests compare them with the expected set to show no
    // temporary or extra file is left beside the target.
    std::set<std::string> entryNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().u8string());
        return names;
    }

    fs::path folder_;
};

using ReadingFiles = ScratchFolder;

// On Ok the output must hold exactly the file's bytes. On refusal it must still hold "previous",
// so a failed read never half-fills it.
TEST_F(ReadingFiles, RegularFilesWithinTheLimit) {
    // The explicit length keeps the bytes past the embedded \0, where construction from a plain
    // pointer would stop.
    const std::string raw("a\r\nb\rc\nd\0e\xff\x98", 13);
    // 3 * 1024 * 1024 + 17 is 3145745 bytes, read with a limit equal to its size.
    const std::string big = patterned(3 * 1024 * 1024 + 17);
    // The limit is the largest size accepted: raw.size() passes, while raw.size() - 1 gives
    // TooLarge.
    const struct {
        const char* what;
        std::string content;
        std::size_t limit;
        ReadStatus expected;
    } cases[] = {
        {"bytes as they are", raw, 100, ReadStatus::Ok},
        {"empty", "", 100, ReadStatus::Ok},
        {"exactly the limit", raw, raw.size(), ReadStatus::Ok},
        {"one byte over", raw, raw.size() - 1, ReadStatus::TooLarge},
        {"several megabytes", big, big.size(), ReadStatus::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path("in.txt"), c.content);
        std::string out = "previous";
        EXPECT_EQ(readRegularFile(utf8(path("in.txt")), c.limit, out), c.expected);
        EXPECT_EQ(out, c.expected == ReadStatus::Ok ? c.content : std::string("previous"));
    }
}

TEST_F(ReadingFiles, WhatIsNotARegularFileIsRefused) {
    // A missing file, the scratch folder itself and the reserved device names NUL and CON must all
    // give CannotOpen.
    const std::string targets[] = {utf8(path("missing.txt")), utf8(folder_), "NUL", "CON"};
    for (const std::string& target : targets) {
        std::string out = "previous";
        EXPECT_EQ(readRegularFile(target, 1 << 20, out), ReadStatus::CannotOpen) << target;
        EXPECT_EQ(out, "previous") << target;
    }
}

// Only writability follows the read-only attribute, and a missing file is neither readable nor
// writable.
TEST_F(ReadingFiles, AccessTestsFollowTheReadOnlyAttribute) {
    writeBytes(path("open.txt"), "x");
    writeBytes(path("fixed.txt"), "x");
    ASSERT_TRUE(SetFileAttributesW(path("fixed.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    const struct {
        const char* name;
        bool exists, readable, writable;
    } cases[] = {
        {"open.txt", true, true, true},
        {"fixed.txt", true, true, false},
        {"missing.txt", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exists(utf8(path(c.name))), c.exists);
        EXPECT_EQ(mayRead(utf8(path(c.name))), c.readable);
        EXPECT_EQ(mayWrite(utf8(path(c.name))), c.writable);
    }
}

// Names outside the ANSI code page: the UTF-8 path must reach the wide
// calls whole, not through the ANSI ones that would make them '?'.
TEST_F(ReadingFiles, NamesOutsideTheAnsiCodePage) {
    // The names are Cyrillic, Greek and Chinese, each run through the read and all three access
    // checks.
    for (const std::string name : {"текст.txt", "Ελληνικά.txt", "中文.txt"}) {
        SCOPED_TRACE(name);
        writeBytes(path(name), "bytes");
        std::string out;
        EXPECT_EQ(readRegularFile(utf8(path(name)), 100, out), ReadStatus::Ok);
        EXPECT_EQ(out, "bytes");
        EXPECT_TRUE(exists(utf8(path(name))));
        EXPECT_TRUE(mayRead(utf8(path(name))));
        EXPECT_TRUE(mayWrite(utf8(path(name))));
    }
}

using ReplacingFiles = ScratchFolder;

TEST_F(ReplacingFiles, NamesOutsideTheAnsiCodePage) {
    writeBytes(path("старый.txt"), "old text");
    // Covers both paths: overwriting an existing file and creating a missing one.
    EXPECT_EQ(replaceFileContents(utf8(path("старый.txt")), "replaced"), WriteStatus::Ok);
    EXPECT_EQ(replaceFileContents(utf8(path("новый.txt")), "created"), WriteStatus::Ok);
    EXPECT_EQ(readBytes(path("старый.txt")), "replaced");
    EXPECT_EQ(readBytes(path("новый.txt")), "created");
    // Exactly these two names shows that no mangled duplicate was created alongside them.
    EXPECT_EQ(entryNames(), (std::set<std::string>{"новый.txt", "старый.txt"}));
}

TEST_F(ReplacingFiles, ANewFileGetsTheBytesAndNothingElseIsLeft) {
    // Empty, binary with \r\n and \0 (length 9 keeps what follows the \0), and 5 MiB plus 3 bytes.
    const std::string contents[] = {"", std::string("\r\n\0\xff\x01 end", 9), patterned(5 * 1024 * 1024 + 3)};
    for (const std::string& content : contents) {
        // Removing first makes every case a creation rather than a replacement of the previous
        // one.
        fs::remove(path("new.txt"));
        EXPECT_EQ(replaceFileContents(utf8(path("new.txt")), content), WriteStatus::Ok);
        EXPECT_EQ(readBytes(path("new.txt")), content);
        EXPECT_EQ(entryNames(), std::set<std::string>{"new.txt"});
    }
}

// Written piece by piece, the old contents stay until commit() and come back
// whole when the writer is dropped before it.
TEST_F(ReplacingFiles, PieceByPieceOnlyOnCommit) {
    // The empty middle piece must be accepted as Ok and add nothing.
    const std::string pieces[] = {patterned(70000), "", std::string("\r\n\0 end", 7)};
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "dropped");
        writeBytes(path("old.txt"), "old text");
        {
            // The writer is destroyed at the closing brace. Without commit() the old contents must
            // survive that.
            AtomicFileWriter writer;
            ASSERT_EQ(writer.open(utf8(path("old.txt"))), WriteStatus::Ok);
            for (const std::string& piece : pieces) EXPECT_EQ(writer.write(piece), WriteStatus::Ok);
            // Even after more than 70000 bytes are written, the target still reads as before.
            EXPECT_EQ(readBytes(path("old.txt")), "old text");
            if (committed) {
                EXPECT_EQ(writer.commit(), WriteStatus::Ok);
            }
        }
        // Either way, entryNames shows that no working file outlived the writer.
        EXPECT_EQ(readBytes(path("old.txt")), committed ? pieces[0] + pieces[1] + pieces[2] : "old text");
        EXPECT_EQ(entryNames(), std::set<std::string>{"old.txt"});
    }
}

TEST_F(ReplacingFiles, AReadOnlyFileIsRefusedAndKept) {
    // Wine run by root lets root's writes through, read-only or not.
    if (std::getenv("ORVELIN_WINE_AS_ROOT") && *std::getenv("ORVELIN_WINE_AS_ROOT"))
        GTEST_SKIP() << "Wine runs as root here, and root writes read-only files";
    // The refusal must come back as CannotCreate, leaving the file's bytes and the folder listing
    // unchanged.
    writeBytes(path("fixed.txt"), "old text");
    ASSERT_TRUE(SetFileAttributesW(path("fixed.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(replaceFileContents(utf8(path("fixed.txt")), "new text"), WriteStatus::CannotCreate);
    EXPECT_EQ(readBytes(path("fixed.txt")), "old text");
    EXPECT_EQ(entryNames(), std::set<std::string>{"fixed.txt"});
}

// Another program holding the file without sharing it: the save is refused
// and the file is left to that program as it was.
TEST_F(ReplacingFiles, AFileLockedByAnotherProgramIsRefusedAndKept) {
    writeBytes(path("busy.txt"), "old text");
    // Share mode 0 denies other handles any access while this one is open. Any non-Ok status
    // passes.
    HANDLE held = CreateFileW(path("busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NE(replaceFileContents(utf8(path("busy.txt")), "new text"), WriteStatus::Ok);
    // Closed before reading back, since the same share mode would also block readBytes.
    CloseHandle(held);
    EXPECT_EQ(readBytes(path("busy.txt")), "old text");
    EXPECT_EQ(entryNames(), std::set<std::string>{"busy.txt"});
}

TEST_F(ReplacingFiles, AFolderOrADeviceIsNeverReplaced) {
    fs::create_directories(path("folder") / "inside");
    // Replacing a folder is refused and its subfolder survives. NUL, a device, is refused the same
    // way, and nothing new appears in the scratch folder.
    EXPECT_EQ(replaceFileContents(utf8(path("folder")), "text"), WriteStatus::CannotCreate);
    EXPECT_TRUE(fs::is_directory(path("folder") / "inside"));
    EXPECT_EQ(replaceFileContents("NUL", "text"), WriteStatus::CannotCreate);
    EXPECT_EQ(entryNames(), std::set<std::string>{"folder"});
}

}  // namespace
