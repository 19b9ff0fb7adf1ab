// SPDX-License-Identifier: MIT
#include "watch_common.h"

#include <fcntl.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "png_file.h"

namespace bench {

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are scaled up and nanoseconds down, so 2 s and 500000 ns give 2000.5. The clock's
    // zero point is arbitrary, so only differences between two readings mean anything.
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool LoadPicture(const std::string& source, int width, int height, std::vector<uint32_t>* pixels,
                 std::string* error) {
    if (source.rfind("solid:", 0) == 0) {
        // Skips the six characters of "solid:" and parses the rest as hex: "solid:204060" gives
        // 0x204060, stored as 0xFF204060 once the opaque alpha is added. Text without hex digits
        // parses as 0, which is black.
        const uint32_t colour = uint32_t(std::strtoul(source.c_str() + 6, nullptr, 16));
        pixels->assign(size_t(width) * height, 0xFF000000u | colour);
        return true;
    }
    quorvel::PngImage image;
    if (!quorvel::ReadPng(source, &image, error)) return false;
    // A picture of another size is refused before the move, so `pixels` keeps its old contents on
    // failure.
    if (image.width != width || image.height != height) {
        *error = source + " is " + std::to_string(image.width) + "x" +
                 std::to_string(image.height) + ", not " + std::to_string(width) + "x" +
                 std::to_string(height);
        return false;
    }
    *pixels = std::move(image.pixels);
    return true;
}

long PeakRssKb(pid_t pid) {
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        // kb stays -1 when no line matches, as for a process that has ended but is not yet reaped:
        // its status file still opens but has no VmHWM line.
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    }
    std::fclose(status);
    return kb;
}

pid_t StartProgram(char** argv, int keepFromChild, bool ownGroup, const char* watcherName) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepFromChild >= 0) posix_spawn_file_actions_addclose(&actions, keepFromChild);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means that the child's own pid becomes the group id.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t child = -1;
    const int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the message is built from that value and
    // not from errno.
    if (error != 0) {
        std::fprintf(stderr, "%s: cannot run %s: %s\n", watcherName, argv[0], std::strerror(error));
        return -1;
    }
    return child;
}

}  // namespace bench
