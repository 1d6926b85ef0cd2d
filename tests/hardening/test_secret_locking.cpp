// Memory for the session code is locked where the system allows, and still
// holds the code, unlocked, where the limit refuses.

#include "platform/hardening/secret_memory.h"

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

long lockedKilobytes() { return std::atol(statusField(::getpid(), "VmLck").c_str()); }

// Where the limit allows (the default 8 MiB, or root), the pages are locked
// while the bytes live, and unlocked after.
TEST(SecretBytes, IsLockedInMemoryWhileItLives) {
    if (kLockingIsIgnored) GTEST_SKIP() << "the sanitizer's mlock locks nothing";
    const long before = lockedKilobytes();
    {
        const platform::SecretBytes secret("secret7");
        if (!secret.locked()) GTEST_SKIP() << "this system's locked-memory limit refuses even one page";
        EXPECT_GT(lockedKilobytes(), before);
    }
    EXPECT_EQ(lockedKilobytes(), before);
}

// An unprivileged user whose locked-memory limit is 0 still gets the code
// held, unlocked.
TEST(SecretBytes, WorksUnlockedWhereTheLimitRefuses) {
    const std::optional<User> user = nobody();
    if (!user) GTEST_SKIP() << "needs root and the user nobody (root may lock whatever the limit says)";
    if (kLockingIsIgnored) GTEST_SKIP() << "the sanitizer's mlock locks nothing and never refuses";
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit none{0, 0};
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

}  // namespace
}  // namespace orvelin::hardening_test
