// SPDX-License-Identifier: MIT
// PNG writing and reading over libpng. libpng reports errors by longjmp; the
// setjmp of each stage sits in a function of its own that holds only plain
// locals, so no C++ object is ever jumped over, and everything with a
// destructor lives in the callers of those stages.
#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>

namespace quorvel {
namespace {

// Pictures with more pixels than this are refused before any allocation: a
// damaged header must give an error, not an attempt at terabytes.
const uint64_t kMaximumPixels = uint64_t(1) << 28;

// What libpng's callbacks share with the stage that is running: the file,
// the jump back to that stage, and why it failed.
struct PngState {
    FILE* file = nullptr;
    jmp_buf jump;
    char message[200] = "";
    int ioErrno = 0;         // errno of a failed read or write of the file
    bool endOfFile = false;  // the file ended before the picture did
};

PngState* StateOf(png_structp png) {
    return static_cast<PngState*>(png_get_error_ptr(png));
}

// Keeps libpng's message and returns to the setjmp of the running stage.
void OnPngError(png_structp png, png_const_charp message) {
    PngState* state = StateOf(png);
    std::snprintf(state->message, sizeof(state->message), "%s", message);
    longjmp(state->jump, 1);
}

// Warnings change nothing in the pixels: dropped, so that programs print
// only their own lines.
void OnPngWarning(png_structp, png_const_charp) {}

// Writes encoded bytes; a short write keeps errno for the message.
void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
    PngState* state = StateOf(png);
    if (std::fwrite(data, 1, length, state->file) != length) {
        state->ioErrno = errno != 0 ? errno : EIO;
        png_error(png, "write failed");
    }
}

// Flushing is left to the end of the whole picture.
void FlushBytes(png_structp) {}

// Reads encoded bytes; a short read is either an error or a cut-off file.
void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
    PngState* state = StateOf(png);
    if (std::fread(data, 1, length, state->file) != length) {
        if (std::ferror(state->file)) {
            state->ioErrno = errno != 0 ? errno : EIO;
        } else {
            state->endOfFile = true;
        }
        png_error(png, "read failed");
    }
}

// The one-line reason for a failed stage.
std::string Reason(const PngState& state, const char* stage) {
    if (state.ioErrno != 0) return std::strerror(state.ioErrno);
    if (state.endOfFile) return "the PNG data is cut short";
    return std::string(stage) + ": " + state.message;
}

// Encodes the header and every row. `row` holds width * 4 bytes.
bool EncodeRows(png_structp png, png_infop info, PngState* state, int width, int height,
                PngChannels channels, const PngRowSource& rows, uint8_t* row) {
    if (setjmp(state->jump) != 0) return false;
    const bool alpha = channels == PngChannels::Rgba;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = rows(y);
        uint8_t* out = row;
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = source[x];
            *out++ = static_cast<uint8_t>(pixel >> 16);
            *out++ = static_cast<uint8_t>(pixel >> 8);
            *out++ = static_cast<uint8_t>(pixel);
            if (alpha) *out++ = static_cast<uint8_t>(pixel >> 24);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// Reads the header and sets up the conversion to 8-bit RGBA rows.
bool DecodeHeader(png_structp png, png_infop info, PngState* state, png_uint_32* width,
                  png_uint_32* height, size_t* rowBytes) {
    if (setjmp(state->jump) != 0) return false;
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Decodes every row into `rows` and reads the rest of the file's chunks.
bool DecodeRows(png_structp png, png_infop info, PngState* state, png_bytepp rows) {
    if (setjmp(state->jump) != 0) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Reads the PNG in the open `file` once its signature has been checked.
bool ReadOpenPng(PngState* state, PngImage* image, std::string* error) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "out of memory starting the PNG decoder";
        return false;
    }
    png_set_read_fn(png, state, ReadBytes);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    size_t rowBytes = 0;
    if (!DecodeHeader(png, info, state, &width, &height, &rowBytes)) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = Reason(*state, "bad PNG header");
        return false;
    }
    if (uint64_t(width) * height > kMaximumPixels || rowBytes != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "a " + std::to_string(width) + "x" + std::to_string(height) +
                 " PNG is larger than this reader takes";
        return false;
    }
    std::vector<uint32_t> pixels;
    std::vector<png_bytep> rows;
    try {
        pixels.resize(size_t(width) * height);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error =
            "out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " PNG";
        return false;
    }
    // Each row is decoded as RGBA bytes into its own pixels, then turned
    // into 0xAARRGGBB in place.
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * width);
    }
    const bool decoded = DecodeRows(png, info, state, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        *error = Reason(*state, "bad PNG data");
        return false;
    }
    for (uint32_t& pixel : pixels) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&pixel);
        pixel = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->pixels = std::move(pixels);
    return true;
}

// False with `error` set when a PNG cannot have this size.
bool SizeFits(int width, int height, std::string* error) {
    if (width > 0 && height > 0 && width <= int(PNG_UINT_31_MAX / 4)) return true;
    *error = "cannot encode a " + std::to_string(width) + "x" + std::to_string(height) + " picture";
    return false;
}

}  // namespace

bool WritePng(FILE* file, int width, int height, PngChannels channels, const PngRowSource& rows,
              std::string* error) {
    if (!SizeFits(width, height, error)) return false;
    std::vector<uint8_t> row;
    try {
        row.resize(size_t(width) * 4);
    } catch (const std::bad_alloc&) {
        *error = "out of memory for a PNG row";
        return false;
    }
    PngState state;
    state.file = file;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory starting the PNG encoder";
        return false;
    }
    png_set_write_fn(png, &state, WriteBytes, FlushBytes);
    bool encoded = false;
    try {
        encoded = EncodeRows(png, info, &state, width, height, channels, rows, row.data());
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    if (!encoded) {
        *error = Reason(state, "PNG encoding failed");
        return false;
    }
    if (std::fflush(file) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

bool WritePng(FILE* file, const uint32_t* pixels, int width, int height, PngChannels channels,
              std::string* error) {
    return WritePng(
        file, width, height, channels,
        [pixels, width](int y) { return pixels + size_t(y) * size_t(width); }, error);
}

bool WritePngFile(const std::string& path, int width, int height, PngChannels channels,
                  const PngRowSource& rows, std::string* error) {
    // Checked before the file is opened, so that a file already there stays.
    if (!SizeFits(width, height, error)) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    bool written = false;
    try {
        written = WritePng(file, width, height, channels, rows, error);
    } catch (...) {
        std::fclose(file);
        std::remove(path.c_str());
        throw;
    }
    if (std::fclose(file) != 0 && written) {
        *error = std::strerror(errno);
        written = false;
    }
    if (!written) std::remove(path.c_str());
    return written;
}

bool WritePngFile(const std::string& path, const uint32_t* pixels, int width, int height,
                  PngChannels channels, std::string* error) {
    return WritePngFile(
        path, width, height, channels,
        [pixels, width](int y) { return pixels + size_t(y) * size_t(width); }, error);
}

bool ReadPng(const std::string& path, PngImage* image, std::string* error) {
    PngState state;
    state.file = std::fopen(path.c_str(), "rb");
    if (state.file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    png_byte signature[8];
    const size_t got = std::fread(signature, 1, sizeof(signature), state.file);
    bool read = false;
    if (got != sizeof(signature) || png_sig_cmp(signature, 0, sizeof(signature)) != 0) {
        *error = std::ferror(state.file) ? std::strerror(errno) : "not a PNG file";
    } else {
        try {
            read = ReadOpenPng(&state, image, error);
        } catch (...) {
            std::fclose(state.file);
            throw;
        }
    }
    std::fclose(state.file);
    return read;
}

}  // namespace quorvel
