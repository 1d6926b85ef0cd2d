// The pieces the programs' secrets and messages rely on, on every system:
// names quoted for a terminal, memory for the session code that holds,
// replaces and moves its bytes, and strings wiped whole.

#include "platform/hardening/secret_memory.h"
#include "platform/hardening/terminal_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace orvelin::hardening_test {
namespace {

// Each row gives the raw name and the exact text quotedName and withControlsEscaped must return
// for it.
struct Quoting {
    const char* what;
    std::string name;
    std::string quoted;   // quotedName()
    std::string escaped;  // withControlsEscaped()
};

class NameQuoting : public ::testing::TestWithParam<Quoting> {};

TEST_P(NameQuoting, ShowsWhatATerminalWouldActOn) {
    // A byte that is not well-formed UTF-8, cut short or overlong is written as octal, while whole
    // multi-byte characters, as in the Cyrillic and four-byte rows, pass through unchanged.
    EXPECT_EQ(platform::quotedName(GetParam().name), GetParam().quoted);
    EXPECT_EQ(platform::withControlsEscaped(GetParam().name), GetParam().escaped);
}

// Rows with text before an escaped byte show the split: "caf\xE9" becomes 'caf' followed directly
// by $'\351', with nothing between.
INSTANTIATE_TEST_SUITE_P(
    Names, NameQuoting,
    ::testing::Values(Quoting{"plain", "notes.txt", "'notes.txt'", "notes.txt"},
                      Quoting{"empty", "", "''", ""},
                      Quoting{"Cyrillic", "текст.txt", "'текст.txt'", "текст.txt"},
                      Quoting{"a quote", "don't", "'don'\\''t'", "don't"},
                      Quoting{"escape and bell", "x\x1B]0;pwned\a.txt", "'x'$'\\033'']0;pwned'$'\\a''.txt'",
                              "x\\033]0;pwned\\a.txt"},
                      Quoting{"control characters in a row", "\t\r\n", "$'\\t\\r\\n'", "\\t\\r\n"},
                      Quoting{"DEL", "a\x7F", "'a'$'\\177'", "a\\177"},
                      Quoting{"C1 control", "\xC2\x9B" "2J", "$'\\302\\233''2J'", "\\302\\2332J"},
                      Quoting{"not UTF-8", "caf\xE9", "'caf'$'\\351'", "caf\\351"},
                      Quoting{"cut UTF-8", "\xD0", "$'\\320'", "\\320"},
                      Quoting{"overlong UTF-8", "\xE0\x80\xAF", "$'\\340\\200\\257'", "\\340\\200\\257"},
                      Quoting{"four-byte UTF-8", "\xF0\x9F\x98\x80", "'\xF0\x9F\x98\x80'", "\xF0\x9F\x98\x80"}),
    [](const ::testing::TestParamInfo<Quoting>& info) {
        std::string name = info.param.what;
        // The cast to unsigned char keeps isalnum defined for any byte of the label.
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(SecretBytes, HoldsReplacesAndMovesItsBytes) {
    platform::SecretBytes secret("secret7");
    EXPECT_EQ(secret.view(), "secret7");
    secret.assign("abc");
    EXPECT_EQ(secret.view(), "abc");
    const std::string large(10000, 'x');
    secret.assign(large);
    EXPECT_EQ(secret.view(), large);
    // The move must hand over all 10000 bytes and leave the source empty.
    platform::SecretBytes moved(std::move(secret));
    EXPECT_EQ(moved.view(), large);
    EXPECT_TRUE(secret.empty());
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(platform::SecretBytes().view(), "");
}

TEST(WipeString, ZeroesTheWholeBufferItKeeps) {
    std::string copy = "a session code held a while in a long string";
    copy.resize(7);  // what it held past its new end is still in its buffer
    // The pointer is kept so the test can still read the buffer after wipeString, once it has
    // checked that the storage is the same.
    const char* buffer = copy.data();
    const std::size_t capacity = copy.capacity();
    platform::wipeString(copy);
    EXPECT_TRUE(copy.empty());
    ASSERT_EQ(copy.data(), buffer);
    // The check spans the whole capacity, since the rest of the long sentence stayed past the new
    // size of 7 until the wipe.
    EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char byte) { return byte == 0; }));
}

}  // namespace
}  // namespace orvelin::hardening_test
