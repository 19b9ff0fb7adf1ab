// SPDX-License-Identifier: MIT
// The named mutexes of the web page (platform/kernel/web/mutex.cpp), built
// here for Linux on their own: a name is held while a handle of the page
// holds it, and free again once its last handle is closed, so the page can
// run the program again after it ended.
#include <gtest/gtest.h>

#include "win32.h"

namespace {

constexpr char kName[] = "Quorvel_Utils";

// The program's start and end, as WinMain does them: no copy runs yet, so
// OpenMutexA finds none and CreateMutexA takes the name.
HANDLE StartCopy() {
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kName);
    EXPECT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    return mutex;
}

TEST(PageMutex, EveryRunOfThePageFindsTheNameFree) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        HANDLE mutex = StartCopy();
        EXPECT_TRUE(CloseHandle(mutex));
    }
}

TEST(PageMutex, HeldNameIsFoundAndReportedAsExisting) {
    HANDLE mutex = StartCopy();
    HANDLE opened = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName);
    EXPECT_NE(opened, nullptr);
    HANDLE second = CreateMutexA(nullptr, FALSE, kName);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Another"), nullptr) << "names are apart";
    // Held until the last of its three handles goes.
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_TRUE(CloseHandle(opened));
    HANDLE stillHeld = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName);
    EXPECT_NE(stillHeld, nullptr);
    EXPECT_TRUE(CloseHandle(stillHeld));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kName), nullptr) << "not released";
}

TEST(PageMutex, BadArgumentsAndHandles) {
    struct Case {
        const char* what;
        LPCSTR name;
    } cases[] = {{"null name", nullptr}, {"empty name", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, c.name), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
    }
    HANDLE mutex = StartCopy();
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_FALSE(CloseHandle(mutex)) << "closed twice";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    int notAHandle = 0;
    EXPECT_FALSE(CloseHandle(&notAHandle));
}

}  // namespace
