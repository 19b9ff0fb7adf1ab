// SPDX-License-Identifier: MIT
// OutputFile: quorvel-render's target, opened before the render and written
// after it (see output_file.h for what happens to each kind of target).
#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kernel/messages.h"

namespace {

const int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file a signal removes: set and cleared with those signals
// blocked, read by the handler.
char g_temporaryPath[PATH_MAX];
volatile sig_atomic_t g_haveTemporary = 0;

// Removes the temporary file, then dies of the signal as without a handler
// (the handler was reset on entry and does not block its signal).
extern "C" void RemoveTemporaryAndDie(int signal) {
    if (g_haveTemporary) {
        unlink(g_temporaryPath);
    }
    raise(signal);
}

// Removes the temporary file when the process ends through exit() before
// the file was finished or discarded.
extern "C" void RemoveTemporaryAtExit() {
    if (g_haveTemporary) {
        unlink(g_temporaryPath);
        g_haveTemporary = 0;
    }
}

// Catches each cleaned signal that was not ignored at start (under nohup,
// SIGHUP stays ignored), and removes the temporary file at exit() as well.
void CatchSignals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    std::atexit(RemoveTemporaryAtExit);
    for (int signal : kCleanedSignals) {
        struct sigaction old = {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signal, &action, nullptr);
    }
}

// Holds the cleaned signals back for its lifetime, so the temporary file
// and the handler's copy of its name change together.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : kCleanedSignals) sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &before);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }

private:
    sigset_t before;
};

// The folder part of `path`, with its trailing slash, or "" for the current one.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// True when `path` names something in /proc, whose links the kernel
// resolves itself (/dev/stdout ends at one): what they stand for may have
// no name of its own, or may be no file at all.
bool IsInProc(const std::string& path) {
    const std::string folder = FolderOf(path);
    struct statfs system = {};
    return statfs(folder.empty() ? "." : folder.c_str(), &system) == 0 &&
           system.f_type == PROC_SUPER_MAGIC;
}

// Follows the symlinks at `*path` to the name they end at: a file that is
// not a link, one that does not exist, or a name in /proc (`*inProc`).
// False with errno set when a link cannot be read or they loop.
bool FollowLinks(std::string* path, bool* inProc) {
    *inProc = false;
    for (int hop = 0; hop < 40; ++hop) {
        if (IsInProc(*path)) {
            *inProc = true;
            return true;
        }
        struct stat status = {};
        if (lstat(path->c_str(), &status) != 0) return errno == ENOENT;
        if (!S_ISLNK(status.st_mode)) return true;
        std::vector<char> text(PATH_MAX);
        const ssize_t length = readlink(path->c_str(), text.data(), text.size());
        if (length < 0) return false;
        if (static_cast<size_t>(length) == text.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string to(text.data(), static_cast<size_t>(length));
        *path = to[0] == '/' ? to : FolderOf(*path) + to;
    }
    errno = ELOOP;
    return false;
}

// True when `path` is this process's own /proc/self/fd/N, by whatever name
// of that folder (/dev/fd/N as well); sets `*number` to N.
bool IsOwnDescriptor(const std::string& path, int* number) {
    const std::string folder = FolderOf(path);
    const std::string last = path.substr(folder.size());
    if (last.empty() || last.size() > 9 ||
        last.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    struct stat named = {};
    struct stat own = {};
    if (stat(folder.c_str(), &named) != 0 || stat("/proc/self/fd", &own) != 0 ||
        named.st_dev != own.st_dev || named.st_ino != own.st_ino) {
        return false;
    }
    *number = std::atoi(last.c_str());
    return true;
}

// A stream connection to the listening socket at `path`; -1 with errno set.
int ConnectTo(const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) return -1;
    if (connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        close(socketFd);
        errno = error;
        return -1;
    }
    return socketFd;
}

// The permissions a new file gets: 0666 less the umask.
mode_t NewFilePermissions() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

// The one line for a target that cannot be written, with the reason.
std::string OutputFile::Failure(const std::string& reason) const {
    if (name == "-") return "cannot write to standard output: " + reason;
    return "cannot write " + quorvel::platform::Quoted(name) + ": " + reason;
}

// A PNG would only garble a terminal.
std::string OutputFile::TerminalRefused() const {
    if (name == "-") {
        return "will not write a PNG to a terminal: redirect standard output to a file or a pipe";
    }
    return "will not write a PNG to the terminal " + quorvel::platform::Quoted(name);
}

std::string OutputFile::Open(const std::string& path) {
    name = path;
    // A file size limit is then a write that fails with EFBIG, which the
    // program reports and recovers from, not a death by SIGXFSZ that leaves
    // a torn file or a temporary one behind.
    signal(SIGXFSZ, SIG_IGN);
    if (path == "-") return OpenDescriptor(STDOUT_FILENO);
    CatchSignals();
    std::string file = path;
    bool inProc = false;
    if (!FollowLinks(&file, &inProc)) return Failure(std::strerror(errno));
    int number = -1;
    if (inProc && IsOwnDescriptor(file, &number)) return OpenDescriptor(number);
    if (inProc) return OpenThrough(file);

    target = file;
    struct stat status = {};
    if (stat(file.c_str(), &status) != 0) {
        if (errno != ENOENT) return Failure(std::strerror(errno));
        const int error = MakeTemporary(NewFilePermissions(), nullptr);
        return error == 0 ? "" : Failure(std::strerror(error));
    }
    if (S_ISDIR(status.st_mode)) return Failure(std::strerror(EISDIR));
    if (S_ISREG(status.st_mode)) return OpenRegular(status);
    return OpenNode(file, status);
}

// Standard output ("-", /dev/stdout) or another descriptor the program was
// given (/dev/fd/N): written as a stream from where it stands, whatever it
// is, except a terminal.
std::string OutputFile::OpenDescriptor(int number) {
    fd = fcntl(number, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return Failure(std::strerror(errno));
    if (isatty(fd)) return TerminalRefused();
    mode = Mode::Stream;
    return "";
}

// Anything else in /proc is opened by its name and written as a stream:
// the kernel decides what it is.
std::string OutputFile::OpenThrough(const std::string& link) {
    fd = open(link.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Failure(std::strerror(errno));
    if (isatty(fd)) return TerminalRefused();
    mode = Mode::Stream;
    return "";
}

// A device, FIFO or socket is written in place, never replaced. A FIFO
// waits for its reader, as it does for any writer.
std::string OutputFile::OpenNode(const std::string& node, const struct stat& status) {
    fd = S_ISSOCK(status.st_mode) ? ConnectTo(node)
                                  : open(node.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Failure(std::strerror(errno));
    if (isatty(fd)) return TerminalRefused();
    mode = Mode::Stream;
    return "";
}

// An existing regular file: refused when the user may not write it (the
// kernel's answer to an open for writing, as cp gets it), then replaced by
// a temporary file with its mode and owner, or written in place. In place,
// its old contents are read before they are overwritten, to be put back on
// a failure: a file that cannot be read is then refused.
std::string OutputFile::OpenRegular(const struct stat& status) {
    fd = open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const bool readable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Failure(std::strerror(errno));
    mode = Mode::InPlace;
    const char* const unreadable =
        "it must be written in place and cannot be read to keep its old contents";
    // Replacing would leave the old picture under its other names.
    if (status.st_nlink > 1) return readable ? "" : Failure(unreadable);
    const int error = MakeTemporary(status.st_mode & 07777, &status);
    if (error == EACCES || error == EPERM) return readable ? "" : Failure(unreadable);
    return error == 0 ? "" : Failure(std::strerror(error));
}

// Makes the temporary file beside the target with `permissions` and, when
// `owner` is given, its owner and group; on success it becomes the file
// written (Replace). Returns 0 or the errno of what failed, and then no
// temporary file is left.
int OutputFile::MakeTemporary(mode_t permissions, const struct stat* owner) {
    const std::string pattern = FolderOf(target) + ".quorvel-render-XXXXXX";
    if (pattern.size() >= sizeof(g_temporaryPath)) return ENAMETOOLONG;
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    int temporaryFd = -1;
    {
        SignalsHeld held;
        temporaryFd = mkostemp(made.data(), O_CLOEXEC);
        if (temporaryFd < 0) return errno;
        std::memcpy(g_temporaryPath, made.data(), made.size());
        g_haveTemporary = 1;
    }
    temporary = made.data();

    struct stat fresh = {};
    int error = fstat(temporaryFd, &fresh) == 0 ? 0 : errno;
    if (error == 0 && owner != nullptr &&
        (owner->st_uid != fresh.st_uid || owner->st_gid != fresh.st_gid) &&
        fchown(temporaryFd, owner->st_uid, owner->st_gid) != 0) {
        error = errno;
    }
    if (error == 0 && fchmod(temporaryFd, permissions) != 0) error = errno;
    if (error != 0) {
        close(temporaryFd);
        RemoveTemporary();
        return error;
    }
    if (fd >= 0) close(fd);
    fd = temporaryFd;
    mode = Mode::Replace;
    return 0;
}

std::string OutputFile::Write(const PictureWriter& writer) {
    switch (mode) {
    case Mode::Stream: return WriteStream(writer);
    case Mode::Replace: return WriteReplacing(writer);
    case Mode::InPlace: return WriteInPlace(writer);
    }
    return Failure("nothing opened");
}

// Writes the picture through a FILE over `fd`, which it takes over and
// closes; with `sync`, on to the disk as well. False with `*error` set.
bool OutputFile::WriteDescriptor(const PictureWriter& writer, bool sync, std::string* error) {
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    fd = -1;
    bool written = writer(file, error);
    if (written && sync && fsync(fileno(file)) != 0) {
        *error = std::strerror(errno);
        written = false;
    }
    if (std::fclose(file) != 0 && written) {
        *error = std::strerror(errno);
        written = false;
    }
    return written;
}

// Writes straight into the stream; a failure can leave part of the picture
// there, as with any stream.
std::string OutputFile::WriteStream(const PictureWriter& writer) {
    std::string error;
    return WriteDescriptor(writer, false, &error) ? "" : Failure(error);
}

// Writes the temporary file to the disk and renames it over the target: the
// target holds the old picture or the new one, never part of either.
std::string OutputFile::WriteReplacing(const PictureWriter& writer) {
    std::string error;
    bool written = WriteDescriptor(writer, true, &error);
    if (written) {
        SignalsHeld held;
        if (std::rename(temporary.c_str(), target.c_str()) == 0) {
            g_haveTemporary = 0;
            temporary.clear();
        } else {
            error = std::strerror(errno);
            written = false;
        }
    }
    if (!written) {
        Discard();
        return Failure(error);
    }
    return "";
}

// Encodes the whole picture first, checks that the file size limit and the
// free space allow it, reserves that space and reads the old contents;
// then overwrites the file from its start and cuts off what is left of the
// old one, with SIGINT, SIGTERM and SIGHUP held back meanwhile. A failure
// before the overwrite leaves the file untouched; one during it puts the
// old contents back. Only a death that cannot be caught (SIGKILL, a power
// cut) in the middle leaves a file that is neither picture.
std::string OutputFile::WriteInPlace(const PictureWriter& writer) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&bytes, &size);
    if (memory == nullptr) return Failure(std::strerror(errno));
    std::string error;
    bool written = writer(memory, &error);
    if (std::fclose(memory) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    const std::unique_ptr<char, decltype(&std::free)> picture(bytes, &std::free);
    const std::string unchanged = "; the file is unchanged";
    if (!written) return Failure(error + unchanged);

    struct stat status = {};
    if (fstat(fd, &status) != 0) return Failure(std::strerror(errno) + unchanged);
    error = RoomProblem(size, status);
    if (error.empty() && static_cast<off_t>(size) > status.st_size &&
        fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        error = std::strerror(errno);
    }
    if (!error.empty()) return Failure(error + unchanged);
    std::vector<char> old(static_cast<size_t>(status.st_size));
    if (!ReadAt(0, &old)) {
        return Failure("cannot read its old contents to keep them: " +
                       std::string(std::strerror(errno)) + unchanged);
    }

    SignalsHeld held;
    size_t done = 0;
    bool cut = false;
    while (error.empty() && done < size) {
        const ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : EIO);
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (error.empty() && size < old.size()) {
        if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
            cut = true;
        } else {
            error = std::strerror(errno);
        }
    }
    if (error.empty() && fsync(fd) != 0) error = std::strerror(errno);
    if (!error.empty()) {
        const std::string putBack = PutBack(old, done, cut ? size : old.size());
        return Failure(error + (putBack.empty()
                                    ? "; its old contents were put back"
                                    : "; its old contents could not be put back: " + putBack));
    }
    const int closing = close(fd);
    fd = -1;
    return closing == 0 ? "" : Failure(std::strerror(errno));
}

// Why `size` bytes cannot be written over the file of `status` in place:
// more than the file size limit allows, or than the file system has free
// beyond what the file already holds; "" when neither.
std::string OutputFile::RoomProblem(size_t size, const struct stat& status) const {
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
        return std::string(std::strerror(EFBIG)) + " (the picture takes " + std::to_string(size) +
               " bytes, the file size limit is " + std::to_string(limit.rlim_cur) + ")";
    }
    const unsigned long long held = static_cast<unsigned long long>(status.st_blocks) * 512;
    struct statvfs system = {};
    if (size > held && fstatvfs(fd, &system) == 0) {
        // Root may use the blocks kept back for it.
        const unsigned long long blocks = geteuid() == 0 ? system.f_bfree : system.f_bavail;
        const unsigned long long free = blocks * system.f_frsize;
        if (size - held > free) {
            return std::string(std::strerror(ENOSPC)) + " (the picture needs " +
                   std::to_string(size - held) + " more bytes, " + std::to_string(free) +
                   " are free)";
        }
    }
    return "";
}

// Reads `bytes->size()` bytes of the file from `offset`; false with errno
// set when they cannot all be read.
bool OutputFile::ReadAt(off_t offset, std::vector<char>* bytes) const {
    for (size_t done = 0; done < bytes->size();) {
        const ssize_t n = pread(fd, bytes->data() + done, bytes->size() - done,
                                offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes `old`, the file's contents before the overwrite, back where they
// were changed: its first `overwritten` bytes, and from `kept` on (what a
// cut removed), then gives the file its old length and syncs it. "" when
// that worked, else the reason.
std::string OutputFile::PutBack(const std::vector<char>& old, size_t overwritten,
                                size_t kept) const {
    const auto writeRange = [&](size_t from, size_t to) {
        for (size_t done = from; done < to;) {
            const ssize_t n = pwrite(fd, old.data() + done, to - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    };
    const size_t end = old.size();
    if (!writeRange(0, std::min(overwritten, end)) || !writeRange(std::min(kept, end), end) ||
        ftruncate(fd, static_cast<off_t>(end)) != 0 || fsync(fd) != 0) {
        return std::strerror(errno);
    }
    return "";
}

// Closes what is open and removes the temporary file, if any.
void OutputFile::Discard() {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    RemoveTemporary();
}

// Removes the temporary file, if any, and the signal handler's copy of its name.
void OutputFile::RemoveTemporary() {
    if (!temporary.empty()) {
        SignalsHeld held;
        unlink(temporary.c_str());
        g_haveTemporary = 0;
        temporary.clear();
    }
}
