// SPDX-License-Identifier: MIT
// The resources of res/quorvel.rc, embedded into the Linux build.
#pragma once

#include <cstddef>

namespace quorvel::platform {

struct EmbeddedResource {
    int type;                   // RT_*_ID: 2 bitmap, 3 icon, 6 string, 14 icon group, 24 manifest
    int id;                     // resource number; for strings the string's own number
    const unsigned char* data;  // as a Windows resource compiler stores it: a bitmap is the
                                // DIB without its file header; a string is its text, no NUL
    size_t size;
};

// Generated at build time from res/quorvel.rc.
extern const EmbeddedResource kEmbeddedResources[];
extern const size_t kEmbeddedResourceCount;

// The resource of this type and number, or null.
const EmbeddedResource* FindEmbeddedResource(int type, int id);

// The resource number that a resource name gives, as Windows reads one: a
// MAKEINTRESOURCE value or a string "#123" (1 to 65535); 0 for anything
// else, such as a name of letters.
int ResourceNumber(const char* name);

}  // namespace quorvel::platform
