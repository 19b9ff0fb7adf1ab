// SPDX-License-Identifier: MIT
// KERNEL: the named mutex as a lock file per display session.
//
// A named mutex is a lock on a file named after it and its scope, the
// display session (session/mutex_scope.h), in the user's runtime directory
// ($XDG_RUNTIME_DIR, else a private directory under the temporary
// directory). The lock is an open file description lock (F_OFD_SETLK): it
// belongs to the handle, not the process, like flock, and it can be looked
// at without taking it (F_OFD_GETLK). The kernel drops it when the process
// ends, however it ends, so a crashed copy never leaves a stale guard.
// CreateMutexA takes the lock, or reports ERROR_ALREADY_EXISTS when another
// handle holds it; OpenMutexA only looks. The handle that took the lock
// keeps it until CloseHandle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "session/mutex_scope.h"
#include "win32.h"
#include "gdi/boundary.h"

namespace {

// A mutex handle: the lock file it holds, or -1 for a handle to a mutex that
// another handle holds.
struct MutexHandle {
    std::string name;
    int fd;
};

std::set<MutexHandle*> g_handles;

// Refusals already reported: OpenMutexA and CreateMutexA both reach for the
// lock, but the user hears of a refused place once.
std::set<std::string> g_reported;

enum class LockResult { Taken, HeldElsewhere, Free, Unavailable };

// What to do with the lock file: take its lock, or only look whether
// another handle holds it.
enum class LockUse { Take, Look };

quorvel::platform::MutexScope CurrentScope() {
    return quorvel::platform::CurrentMutexScope();
}

// True when `path` is a real directory of ours that no one else can write.
// Sets `why` when it is not.
bool IsPrivateDirectory(const std::string& path, std::string& why) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        why = std::string("cannot inspect it: ") + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        why = "it is a symbolic link";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = "it is not a directory";
        return false;
    }
    if (info.st_uid != geteuid()) {
        why = "it belongs to another user";
        return false;
    }
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        why = "others can write to it";
        return false;
    }
    return true;
}

// The directory for lock files, or empty with `why` set. $XDG_RUNTIME_DIR
// when it is set and exists; else quorvel-<uid> in $TMPDIR or /tmp, made
// with mode 0700 when missing. `path` names the directory tried.
std::string LockDirectory(std::string& path, std::string& why) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime && runtime[0] == '/' && lstat(runtime, &info) == 0) {
        path = runtime;
        return IsPrivateDirectory(path, why) ? path : std::string();
    }
    const char* temp = std::getenv("TMPDIR");
    std::string base = (temp && temp[0] == '/') ? temp : "/tmp";
    path = base + "/quorvel-" + std::to_string(geteuid());
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = std::string("cannot create it: ") + std::strerror(errno);
        return std::string();
    }
    return IsPrivateDirectory(path, why) ? path : std::string();
}

// `text` with letters, digits, '-' and '_' kept and every other byte as %XX:
// two different texts never give the same name.
std::string Encoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    for (char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        if (plain) {
            result += c;
        } else {
            unsigned char byte = static_cast<unsigned char>(c);
            result += '%';
            result += hex[byte >> 4];
            result += hex[byte & 15];
        }
    }
    return result;
}

// The lock file's name for a mutex name in a scope:
// "Quorvel_Utils@x11-%3A1.lock" for the X display :1. A name too long for
// the file system keeps its start and ends in a hash of the whole.
std::string LockFileName(const std::string& name, const quorvel::platform::MutexScope& scope) {
    std::string file = Encoded(name);
    if (!scope.key.empty()) {
        file += "@" + Encoded(scope.key);
    }
    constexpr size_t kLongest = NAME_MAX - 5 - 17;  // room for "~" + 16 hex digits + ".lock"
    if (file.size() > kLongest) {
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (char c : file) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        char tail[18];
        std::snprintf(tail, sizeof(tail), "~%016llx", static_cast<unsigned long long>(hash));
        file = file.substr(0, kLongest) + tail;
    }
    return file + ".lock";
}

// Prints the one line that says the guard is off, once per place and reason.
void Refuse(const std::string& what, const std::string& why) {
    if (g_reported.insert(what + '\n' + why).second) {
        std::fprintf(
            stderr, "quorvel: not using %s for the single-instance lock (%s); running without it\n",
            what.c_str(), why.c_str());
    }
}

// The lock of the whole file.
struct flock WholeFile() {
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return whole;
}

// Takes the lock of `name` in `scope` (on Taken, `fd` holds it), or only
// looks whether another handle holds it (Free or HeldElsewhere, making no
// file).
LockResult UseLock(const std::string& name, const quorvel::platform::MutexScope& scope, LockUse use,
                   int& fd) {
    fd = -1;
    std::string tried;
    std::string why;
    std::string directory = LockDirectory(tried, why);
    if (directory.empty()) {
        Refuse(tried, why);
        return LockResult::Unavailable;
    }
    std::string path = directory + "/" + LockFileName(name, scope);
    const int flags = use == LockUse::Take ? O_CREAT | O_RDWR : O_RDONLY;
    int file = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0 && use == LockUse::Look && errno == ENOENT) {
        return LockResult::Free;
    }
    if (file < 0) {
        Refuse(path, std::strerror(errno));
        return LockResult::Unavailable;
    }
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(file);
        Refuse(path, "it is not a plain file of ours");
        return LockResult::Unavailable;
    }
    struct flock whole = WholeFile();
    if (use == LockUse::Look) {
        const bool looked = fcntl(file, F_OFD_GETLK, &whole) == 0;
        const int error = errno;
        close(file);
        if (!looked) {
            Refuse(path, std::strerror(error));
            return LockResult::Unavailable;
        }
        return whole.l_type == F_UNLCK ? LockResult::Free : LockResult::HeldElsewhere;
    }
    while (fcntl(file, F_OFD_SETLK, &whole) != 0) {
        int error = errno;
        if (error == EINTR) {
            continue;
        }
        close(file);
        if (error == EAGAIN || error == EACCES) {
            return LockResult::HeldElsewhere;
        }
        Refuse(path, std::strerror(error));
        return LockResult::Unavailable;
    }
    fd = file;
    return LockResult::Taken;
}

// The one line of a copy that finds another one showing the pattern.
void SayAnotherCopy(const quorvel::platform::MutexScope& scope) {
    if (scope.shown.empty()) {
        std::fprintf(stderr, "quorvel: another copy is already showing the pattern\n");
    } else {
        std::fprintf(stderr, "quorvel: another copy is already showing the pattern on %s\n",
                     scope.shown.c_str());
    }
}

// A new handle for the mutex `name` holding `fd` (-1: held elsewhere).
HANDLE NewHandle(const std::string& name, int fd) {
    MutexHandle* handle = new MutexHandle{name, fd};
    g_handles.insert(handle);
    return handle;
}

}  // namespace

// A handle when another handle holds the lock (that copy is running, and one
// line on stderr says so); else null. Only looks: the lock stays free for
// CreateMutexA.
HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    return quorvel::platform::AtBoundary(HANDLE{nullptr}, [&]() -> HANDLE {
        if (!name || !name[0]) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        const quorvel::platform::MutexScope scope = CurrentScope();
        int fd;
        switch (UseLock(name, scope, LockUse::Look, fd)) {
        case LockResult::HeldElsewhere:
            SayAnotherCopy(scope);
            SetLastError(ERROR_SUCCESS);
            return NewHandle(name, -1);
        case LockResult::Free:
        case LockResult::Taken: SetLastError(ERROR_FILE_NOT_FOUND); return nullptr;
        case LockResult::Unavailable: break;
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    });
}

// The handle holding the lock of `name`; a handle with ERROR_ALREADY_EXISTS
// when another handle holds it (and one line on stderr says another copy
// runs); null when no lock can be had.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
    return quorvel::platform::AtBoundary(HANDLE{nullptr}, [&]() -> HANDLE {
        if (!name || !name[0]) {
            SetLastError(ERROR_SUCCESS);
            return NewHandle(std::string(), -1);
        }
        const quorvel::platform::MutexScope scope = CurrentScope();
        int fd;
        switch (UseLock(name, scope, LockUse::Take, fd)) {
        case LockResult::Taken: SetLastError(ERROR_SUCCESS); return NewHandle(name, fd);
        case LockResult::HeldElsewhere:
            SayAnotherCopy(scope);
            SetLastError(ERROR_ALREADY_EXISTS);
            return NewHandle(name, -1);
        case LockResult::Free:
        case LockResult::Unavailable: break;
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    });
}

// Releases a mutex handle and the lock it holds.
BOOL CloseHandle(HANDLE object) {
    MutexHandle* handle = static_cast<MutexHandle*>(object);
    auto found = g_handles.find(handle);
    if (found == g_handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    g_handles.erase(found);
    if (handle->fd >= 0) {
        close(handle->fd);
    }
    delete handle;
    return TRUE;
}
