#include "watch_common.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "png_file.h"

namespace bench {

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool LoadPicture(const std::string& source, int width, int height, std::vector<uint32_t>* pixels,
                 std::string* error) {
    if (source.rfind("solid:", 0) == 0) {
        const uint32_t colour = uint32_t(std::strtoul(source.c_str() + 6, nullptr, 16));
        pixels->assign(size_t(width) * height, 0xFF000000u | colour);
        return true;
    }
    quorvel::PngImage image;
    if (!quorvel::ReadPng(source, &image, error)) return false;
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
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    }
    std::fclose(status);
    return kb;
}

pid_t StartProgram(char** argv, int keepFromChild, bool ownGroup, const char* watcherName) {
    const pid_t child = fork();
    if (child != 0) return child;
    if (ownGroup) setpgid(0, 0);
    if (keepFromChild >= 0) close(keepFromChild);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[0], argv);
    std::fprintf(stderr, "%s: cannot run %s\n", watcherName, argv[0]);
    _exit(127);
}

}  // namespace bench
