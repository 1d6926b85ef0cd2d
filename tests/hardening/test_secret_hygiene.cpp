// The pieces the programs' secrets and messages rely on: names quoted for a
// terminal, and memory for the session code that is locked where the system
// allows and wiped when let go.

#include "platform/hardening/secret_memory.h"
#include "platform/hardening/terminal_text.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "attack.h"

namespace orvelin::hardening_test {
namespace {

// One row of the quoting table: a label that also names the test, the raw bytes, and what each of
// the two functions must turn them into.
struct Quoting {
    const char* what;
    std::string name;
    std::string quoted;   // quotedName()
    std::string escaped;  // withControlsEscaped()
};

class NameQuoting : public ::testing::TestWithParam<Quoting> {};

// Both functions get the same raw bytes, so each row shows how quoting for a shell and escaping in
// place treat them. quotedName keeps printable runs in single quotes and writes other bytes as
// octal inside $'...', so "a\x7F" becomes 'a'$'\177'.
TEST_P(NameQuoting, ShowsWhatATerminalWouldActOn) {
    EXPECT_EQ(platform::quotedName(GetParam().name), GetParam().quoted);
    EXPECT_EQ(platform::withControlsEscaped(GetParam().name), GetParam().escaped);
}

// Neighbouring control bytes share one $'...' segment, so "\t\r\n" gives $'\t\r\n'. A single quote
// closes the quotes, is escaped and reopens them, as in 'don'\''t'. withControlsEscaped keeps that
// row's newline as it is while escaping tab and carriage return.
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
        // Test names may hold only letters, digits and underscores, so every other character of
        // the label becomes '_': "escape and bell" gives escape_and_bell.
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// atol reads only the leading digits of the VmLck figure that statusField returns, so a trailing
// unit is dropped and text with no number gives 0.
long lockedKilobytes() { return std::atol(statusField(::getpid(), "VmLck").c_str()); }

TEST(SecretBytes, HoldsReplacesAndMovesItsBytes) {
    platform::SecretBytes secret("secret7");
    EXPECT_EQ(secret.view(), "secret7");
    secret.assign("abc");
    EXPECT_EQ(secret.view(), "abc");
    const std::string large(10000, 'x');
    secret.assign(large);
    EXPECT_EQ(secret.view(), large);
    platform::SecretBytes moved(std::move(secret));
    EXPECT_EQ(moved.view(), large);
    EXPECT_TRUE(secret.empty());
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(platform::SecretBytes().view(), "");
}

// Where the limit allows (the default 8 MiB, or root), the pages are locked
// while the bytes live, and unlocked after.
TEST(SecretBytes, IsLockedInMemoryWhileItLives) {
    if (kLockingIsIgnored) GTEST_SKIP() << "the sanitizer's mlock locks nothing";
    // Taken before the object exists, so the later comparisons see only what this one object
    // locks.
    const long before = lockedKilobytes();
    {
        const platform::SecretBytes secret("secret7");
        if (!secret.locked()) GTEST_SKIP() << "this system's locked-memory limit refuses even one page";
        EXPECT_GT(lockedKilobytes(), before);
    }
    // Destroying the object must bring the figure back exactly to where it began.
    EXPECT_EQ(lockedKilobytes(), before);
}

// An unprivileged user whose locked-memory limit is 0 still gets the code
// held, unlocked.
TEST(SecretBytes, WorksUnlockedWhereTheLimitRefuses) {
    const std::optional<User> user = nobody();
    if (!user) GTEST_SKIP() << "needs root and the user nobody (root may lock whatever the limit says)";
    if (kLockingIsIgnored) GTEST_SKIP() << "the sanitizer's mlock locks nothing and never refuses";
    // The identity and limit change in a child, so this process keeps its rights and limit for the
    // tests after it.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit none{0, 0};
        // Groups and group id are set before the user id, since once the process is no longer root
        // it could not change them; exit code 3 marks a failed setup, 1 a wrong result.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user->gid, user->gid, user->gid) != 0 ||
            ::setresuid(user->uid, user->uid, user->uid) != 0 || ::setrlimit(RLIMIT_MEMLOCK, &none) != 0)
            ::_exit(3);
        const platform::SecretBytes secret("secret7");
        ::_exit(secret.view() == "secret7" && !secret.locked() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WipeString, ZeroesTheWholeBufferItKeeps) {
    std::string copy = "a session code held a while in a long string";
    copy.resize(7);  // what it held past its new end is still in its buffer
    // Address and capacity are taken before the wipe, so the check can cover the bytes past the
    // new size of 7 too.
    const char* buffer = copy.data();
    const std::size_t capacity = copy.capacity();
    platform::wipeString(copy);
    EXPECT_TRUE(copy.empty());
    ASSERT_EQ(copy.data(), buffer);
    // Every byte up to the capacity must be 0, not only the 7 in use.
    EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char byte) { return byte == 0; }));
}

}  // namespace
}  // namespace orvelin::hardening_test
