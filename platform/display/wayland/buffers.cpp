// SPDX-License-Identifier: MIT
// The windows' wl_shm buffers: BGRx8888 pixels (XRGB8888 for the
// compositor) in reserved memfd memory that window DCs draw straight into.
// Their releases come on a queue of their own, so that a paint waiting for
// one never runs the main queue's listeners inside the window procedure.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "display/wayland/internal.h"
#include "display/wayland/memfd.h"
#include "raster/pixmap.h"

namespace quorvel::platform::wayland {

namespace {

void BufferReleased(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}

const wl_buffer_listener kBufferListener = {BufferReleased};

}  // namespace

bool MakeBuffer(Connection& c, int width, int height, Buffer& buffer) {
    const int stride = static_cast<int>(raster::RowStride(width, PixelFormat::BGRx8888));
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    int fd = MakeReservedMemfd(bytes);
    if (fd < 0) {
        return false;
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    // The compositor maps it too: it can never shrink under either side.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<int32_t>(bytes));
    buffer.buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.pixels = static_cast<uint8_t*>(pixels);
    buffer.bytes = bytes;
    buffer.busy = false;
    // No release can come before the buffer's first commit.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer.buffer), c.releases);
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
    return true;
}

void DestroyBufferObject(Buffer& buffer) {
    if (buffer.buffer) {
        wl_buffer_destroy(buffer.buffer);
        buffer.buffer = nullptr;
    }
    buffer.busy = false;
}

void FreeBufferMemory(Buffer& buffer) {
    if (buffer.pixels) {
        munmap(buffer.pixels, buffer.bytes);
        buffer.pixels = nullptr;
    }
}

void TakeReleases(Connection& c) {
    if (wl_display_dispatch_queue_pending(c.display, c.releases) < 0) {
        c.CheckConnection();
    }
}

void WaitForRelease(Connection& c, Buffer& buffer) {
    TakeReleases(c);
    while (buffer.busy) {
        c.DispatchReleases();
    }
}

}  // namespace quorvel::platform::wayland
