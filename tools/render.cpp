// RenderToPng: shows one pattern window on the headless display, paints it
// the way the program does and writes what the screen shows as a PNG.
#include "render.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pattern_window.h"
#include "png_file.h"
#include "testing.h"

namespace {

// Prints the one-line error and gives the failure status.
int Fail(const std::string& message) {
    std::fprintf(stderr, "quorvel-render: %s\n", message.c_str());
    return 2;
}

// The folder part of `path`, with its trailing slash, or "" for the current one.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes the PNG to a temporary file beside `path` and renames it into
// place, so a failure leaves neither a partial file nor a stray temporary.
int SavePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
    std::string temporary = FolderOf(path) + ".quorvel-render-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return Fail("cannot write '" + path + "': " + std::strerror(errno));
    temporary = name.data();
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const std::string reason = std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return Fail("cannot write '" + path + "': " + reason);
    }

    std::string error;
    bool written =
        quorvel::WritePng(file, pixels.data(), width, height, quorvel::PngChannels::Rgb, &error);
    if (std::fclose(file) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    // mkstemp makes the file private; a picture is for everyone to read.
    if (written) {
        const mode_t mask = umask(0);
        umask(mask);
        chmod(temporary.c_str(), 0666 & ~mask);
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    if (!written) {
        unlink(temporary.c_str());
        return Fail("cannot write '" + path + "': " + error);
    }
    return 0;
}

}  // namespace

// Paints a window of the requested size through Create, ShowWindow and
// UpdateWindow, repaints it once, and saves the screen.
int RenderToPng(const RenderOptions& options) {
    const int width = options.width;
    const int height = options.height;
    quorvel::headless::Start({{0, 0, width, height}}, options.depth);

    PatternWindow window;
    const RECT rectangle = {0, 0, width, height};
    if (window.Create(GetModuleHandleA(NULL), rectangle) == NULL) {
        return Fail("cannot create a " + std::to_string(width) + "x" + std::to_string(height) +
                    " window");
    }
    // The first paint builds and draws the canvas; the repaint copies it, as
    // every later paint of the program does.
    ShowWindow(window.hwnd, SW_SHOWMAXIMIZED);
    UpdateWindow(window.hwnd);
    InvalidateRect(window.hwnd, NULL, TRUE);
    UpdateWindow(window.hwnd);

    // A window too small for a grid has no canvas and shows black; any other
    // window without one could not allocate it.
    if (window.HasLayout() && window.memDC == NULL) {
        window.Close();
        return Fail("cannot allocate a " + std::to_string(width) + "x" + std::to_string(height) +
                    " canvas at " + std::to_string(options.depth) + " bits per pixel");
    }
    // The read-back and the PNG rows need memory of their own on top of the
    // window and the canvas.
    try {
        const std::vector<uint32_t> pixels = quorvel::headless::ReadScreen(rectangle);
        window.Close();
        if (pixels.size() != static_cast<size_t>(width) * height) {
            return Fail("cannot read back the screen");
        }
        return SavePng(options.output, pixels, width, height);
    } catch (const std::bad_alloc&) {
        window.Close();
        return Fail("out of memory rendering " + std::to_string(width) + "x" +
                    std::to_string(height));
    }
}
