// SPDX-License-Identifier: MIT
// Where quorvel-render's PNG goes, and how it gets there without destroying
// what it writes over.
//
//   "-", /dev/stdout         standard output, from where it stands (never a
//                            terminal); /dev/fd/N likewise descriptor N
//   a device, FIFO, socket   opened and written in place; never replaced
//   a symlink                followed: its final target is what is written
//   a regular file           replaced at once by a finished temporary file
//                            beside it, with the old file's mode and owner;
//                            written in place where a temporary cannot be
//                            made there, where its owner could not be kept
//                            and where it has other hard links
//   a file that is not there created the same way, mode 0666 less the umask
//
// A regular file the user may not write is refused, as cp refuses it. In
// place, the file size limit and the free space are checked first and the
// old contents read, to be put back on any failure (a file that cannot be
// read is refused there). The temporary file is removed on every failure,
// at exit() and on SIGINT, SIGTERM and SIGHUP (those not ignored at start);
// SIGXFSZ is ignored, so a file size limit is a write error like any other.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Writes the whole picture into `file`; false with a one-line reason.
using PictureWriter = std::function<bool(FILE* file, std::string* error)>;

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A target opened but never written is left as it was.
    ~OutputFile();

    // Opens the target named `path` before anything is rendered, so that a
    // target that cannot be written is refused at once. "" on success, else
    // the message for the user.
    std::string Open(const std::string& path);
    // Writes the picture and puts it in place. "" on success, else the
    // message for the user; a regular file then holds its old contents
    // (a stream may hold part of the picture, as with any stream).
    std::string Write(const PictureWriter& writer);

private:
    enum class Mode { Stream, Replace, InPlace };

    std::string Failure(const std::string& reason) const;
    std::string TerminalRefused() const;
    std::string OpenDescriptor(int number);
    std::string OpenThrough(const std::string& link);
    std::string OpenNode(const std::string& node, const struct stat& status);
    std::string OpenRegular(const struct stat& status);
    int MakeTemporary(mode_t permissions, const struct stat* owner);
    bool WriteDescriptor(const PictureWriter& writer, bool sync, std::string* error);
    std::string WriteStream(const PictureWriter& writer);
    std::string WriteReplacing(const PictureWriter& writer);
    std::string WriteInPlace(const PictureWriter& writer);
    std::string RoomProblem(size_t size, const struct stat& status) const;
    bool ReadAt(off_t offset, std::vector<char>* bytes) const;
    std::string PutBack(const std::vector<char>& old, size_t overwritten, size_t kept) const;
    void Discard();
    void RemoveTemporary();

    std::string name;       // as the user wrote it, for messages
    std::string target;     // the file that ends up holding the picture
    std::string temporary;  // the finished picture goes here first (Replace)
    Mode mode = Mode::Stream;
    int fd = -1;  // the stream, the temporary file or the file itself
};
