// SPDX-License-Identifier: MIT
// socket_sink: the far end of a Unix stream socket, for the tests of
// quorvel-render's targets.
//
//   socket_sink PATH            listens at PATH, takes one connection and
//                               copies what arrives to standard output;
//                               PATH appears only once it listens
//   socket_sink PATH --refuse   binds PATH and exits without listening,
//                               leaving a socket that refuses connections
//
// Gives up with status 1 after 20 s, so a writer that never comes cannot
// hang a test.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--refuse") != 0)) {
        std::fprintf(stderr, "usage: socket_sink PATH [--refuse]\n");
        return 2;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const bool refuse = argc == 3;
    // Bound under a name of its own and renamed once listening, so that a
    // writer who finds PATH can connect.
    const std::string path = argv[1];
    const std::string bound = refuse ? path : path + ".binding";
    if (bound.size() >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "socket_sink: path too long\n");
        return 2;
    }
    std::strcpy(address.sun_path, bound.c_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        std::perror("socket_sink: bind");
        return 1;
    }
    if (refuse) return 0;
    alarm(20);
    if (listen(listener, 1) != 0 || std::rename(bound.c_str(), path.c_str()) != 0) {
        std::perror("socket_sink: listen");
        return 1;
    }
    const int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) {
        std::perror("socket_sink: accept");
        return 1;
    }
    char buffer[65536];
    ssize_t n;
    while ((n = read(connection, buffer, sizeof(buffer))) > 0) {
        if (std::fwrite(buffer, 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n))
            return 1;
    }
    return n == 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
