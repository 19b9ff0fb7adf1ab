// SPDX-License-Identifier: MIT
// A private temporary folder for a test, removed with everything in it when
// the object goes.
#pragma once

#include <string>
#include <vector>

namespace test_support {

class TempFolder {
public:
    // Makes <temporary directory>/<prefix>-XXXXXX with mode 0700; the
    // temporary directory is $TMPDIR or /tmp. `path` stays empty when the
    // folder cannot be made.
    explicit TempFolder(const std::string& prefix = "quorvel-test");
    // Removes the folder and its contents; says so in one line on stderr when
    // that fails.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // `name` inside the folder.
    std::string operator/(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

// The names in `folder`, sorted; none when it cannot be read.
std::vector<std::string> EntriesOf(const std::string& folder);

}  // namespace test_support
