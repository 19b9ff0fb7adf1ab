// SPDX-License-Identifier: MIT
// Unix sockets that stand in for a display, for the failure tests:
//   socket-stub silent PATH   listens at PATH, accepts every connection and
//                             never answers; prints "ready" once it listens
//   socket-stub dead PATH     leaves a socket at PATH that nobody listens on
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "silent") != 0 && std::strcmp(argv[1], "dead") != 0)) {
        std::fprintf(stderr, "usage: socket-stub silent|dead PATH\n");
        return 2;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(argv[2]) >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "socket-stub: path too long: %s\n", argv[2]);
        return 2;
    }
    std::strcpy(address.sun_path, argv[2]);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        std::perror("socket-stub: bind");
        return 1;
    }
    if (std::strcmp(argv[1], "dead") == 0) {
        close(fd);
        return 0;
    }
    if (listen(fd, 64) != 0) {
        std::perror("socket-stub: listen");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Connections are kept open, unanswered, until the stub is killed.
    std::vector<int> connections;
    for (;;) {
        int connection = accept(fd, nullptr, nullptr);
        if (connection >= 0) {
            connections.push_back(connection);
        }
    }
}
