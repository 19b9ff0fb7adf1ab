// Memory for large pixel buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::raster {

// `bytes` of zeroed memory for pixels, to be released with std::free. Large
// buffers are aligned to 2 MiB and backed by transparent huge pages where
// the kernel offers them: a screen-sized canvas then costs a few dozen page
// faults instead of thousands. Null when memory runs out.
uint8_t* AllocatePixels(size_t bytes);

}  // namespace quorvel::raster
