// The guard as a named mutex: one owner per name, a name the system cannot
// use leaves the program unguarded, and release() hands the mutex back while
// the name stays taken until the process ends.
#include "platform/guard/instance_guard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

using orvelin::platform::InstanceGuard;
using State = InstanceGuard::State;

namespace {

// A name no other test (nor a running copy of the program) uses.
std::string uniqueName() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return "orvelin_test_" + std::to_string(GetCurrentProcessId()) + "_" + test->name();
}

// What another thread sees when it tries to take the mutex without waiting:
// a mutex is recursive for its owner thread, so asking from ours would prove
// nothing.
DWORD tryTakeFromAnotherThread(const std::string& name) {
    DWORD result = WAIT_FAILED;
    std::thread other([&] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        if (!mutex) return;
        result = WaitForSingleObject(mutex, 0);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    other.join();
    return result;
}

}  // namespace

TEST(InstanceGuardWindows, SecondGuardOfTheSameNameIsRefused) {
    const std::string name = uniqueName();
    const InstanceGuard first("", name);
    ASSERT_EQ(first.state(), State::Acquired);
    EXPECT_EQ(InstanceGuard("", name).state(), State::AlreadyRunning);
    // The refused one closed its handle and took nothing from the owner.
    EXPECT_EQ(tryTakeFromAnotherThread(name), DWORD(WAIT_TIMEOUT));
}

TEST(InstanceGuardWindows, GuardsWithOtherNamesDoNotMeet) {
    const std::string name = uniqueName();
    const InstanceGuard ours("", name);
    const InstanceGuard theirs("", name + "_another_program");
    EXPECT_EQ(ours.state(), State::Acquired);
    EXPECT_EQ(theirs.state(), State::Acquired);
}

TEST(InstanceGuardWindows, ReleaseHandsTheMutexBackButKeepsTheName) {
    const std::string name = uniqueName();
    InstanceGuard guard("", name);
    ASSERT_EQ(guard.state(), State::Acquired);
    EXPECT_EQ(tryTakeFromAnotherThread(name), DWORD(WAIT_TIMEOUT));

    guard.release();
    EXPECT_EQ(guard.state(), State::Acquired);
    EXPECT_EQ(tryTakeFromAnotherThread(name), DWORD(WAIT_OBJECT_0));
    // Released, not closed: a copy starting now still finds one running.
    EXPECT_EQ(InstanceGuard("", name).state(), State::AlreadyRunning);
}

TEST(InstanceGuardWindows, NameTheSystemCannotUseLeavesTheGuardUnavailable) {
    const std::string name = uniqueName();
    // Another kind of object holding the name, and a name the object
    // manager reads as a path into a namespace that does not exist.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, (name + "_event").c_str());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(InstanceGuard("", name + "_event").state(), State::Unavailable);
    CloseHandle(event);
    EXPECT_EQ(InstanceGuard("", "NoSuchNamespace\\" + name).state(), State::Unavailable);
}
