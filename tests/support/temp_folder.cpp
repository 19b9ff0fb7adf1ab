// SPDX-License-Identifier: MIT
// Temporary folders of the tests; see temp_folder.h.
#include "temp_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace test_support {

// Ties a uniquely named folder to an object's lifetime: the constructor makes it, the destructor
// deletes it, and an empty `path` tells the destructor there is nothing to delete.
TempFolder::TempFolder(const std::string& prefix) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's in `pattern`, so `path` is taken from it
    // afterwards, and only on success.
    if (mkdtemp(pattern.data())) path = pattern;
}

TempFolder::~TempFolder() {
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error)
        std::fprintf(stderr, "cannot remove %s: %s\n", path.c_str(), error.message().c_str());
}

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    // Directory iteration has no specified order; sorting lets callers compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test_support
