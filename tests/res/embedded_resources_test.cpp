// SPDX-License-Identifier: MIT
// The resource table embedded into the Linux build: every resource of quorvel.rc,
// byte for byte as the committed files hold it and as a resource compiler stores it.
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "res_files.h"
#include "resource.h"
#include "resources.h"
#include "run_command.h"

namespace restest {
namespace {

using quorvel::platform::EmbeddedResource;
using quorvel::platform::FindEmbeddedResource;
using quorvel::platform::kEmbeddedResourceCount;
using quorvel::platform::kEmbeddedResources;

// Checks the embedded resource table against two independent sources. The first is the committed
// files, cut down to the part of each that is stored as a resource; the second is the output of
// windres, parsed here from its .res form. Both sides become Bytes keyed by type and number, so
// that whole resources compare directly. The constants are the type numbers Windows gives to these
// kinds of resource.
enum { kBitmap = 2, kIcon = 3, kString = 6, kIconGroup = 14, kManifest = 24 };

// A null entry gives empty bytes, so a failed lookup shows up as a mismatch instead of a crash.
Bytes Data(const EmbeddedResource* r) {
    return r ? Bytes(r->data, r->data + r->size) : Bytes();
}

// Drops the first `from` bytes, the part of a file that is not stored in the resource. A file
// shorter than that gives empty bytes, which the table test refuses as an expectation.
Bytes Tail(const Bytes& b, size_t from) {
    return from <= b.size() ? Bytes(b.begin() + from, b.end()) : Bytes();
}

// The terminating zero is left out, since the expected strings are counted, not terminated.
Bytes Text(const char* s) {
    return Bytes(s, s + std::char_traits<char>::length(s));
}

// The icon group as a resource compiler stores it: the file's directory with the
// image's file offset replaced by its image number, 1.
Bytes ExpectedIconGroup(const Bytes& ico) {
    // The 6-byte directory header, then the first 12 bytes of the single 16-byte entry. The 4-byte
    // file offset that ends the entry gives way to a 2-byte number, low byte first, so the group
    // has 6 + 14 = 20 bytes.
    Bytes group(ico.begin(), ico.begin() + 6 + 12);
    group.push_back(1);
    group.push_back(0);
    return group;
}

struct Expected {
    int type, id;
    Bytes data;
};

// Icon data starts after the directory and its one entry, 6 + 16 = 22 bytes; bitmap data starts
// after the 14-byte BMP file header. The manifest is stored whole. A resource added to the table
// needs a line here too, or the count no longer agrees.
std::vector<Expected> ExpectedResources() {
    const Bytes ico = ReadFile(ResPath("quorvel.ico"));
    return {
        {kString, IDS_WINDOW_TITLE, Text("Quorvel")},
        {kString, IDS_WINDOW_CLASS, Text("QUORVEL")},
        {kIconGroup, IDI_PATTERN, ExpectedIconGroup(ico)},
        {kIcon, 1, Tail(ico, 22)},
        {kBitmap, IDB_EMBLEM_SMALL, Tail(ReadFile(ResPath("emblem_small.bmp")), 14)},
        {kBitmap, IDB_EMBLEM_LARGE, Tail(ReadFile(ResPath("emblem_large.bmp")), 14)},
        {kBitmap, IDB_HELP_FONT, Tail(ReadFile(ResPath("help_font.bmp")), 14)},
        {kManifest, 1, ReadFile(ResPath("quorvel.manifest"))},
    };
}

TEST(EmbeddedResources, HoldEveryResourceOfTheScriptWithTheCommittedBytes) {
    const std::vector<Expected> expected = ExpectedResources();
    EXPECT_EQ(kEmbeddedResourceCount, expected.size());
    for (const Expected& e : expected) {
        // Stops on an empty expectation, because an equally empty table entry would match it and
        // prove nothing.
        ASSERT_GT(e.data.size(), 0u) << "committed file for type " << e.type << " number " << e.id;
        const EmbeddedResource* found = FindEmbeddedResource(e.type, e.id);
        ASSERT_NE(found, nullptr) << "type " << e.type << " number " << e.id;
        EXPECT_EQ(found->type, e.type);
        EXPECT_EQ(found->id, e.id);
        EXPECT_EQ(Data(found), e.data) << "type " << e.type << " number " << e.id;
    }
    // A lookup by type and number can return only one of two entries with the same key, so repeats
    // are looked for in the table itself.
    std::set<std::pair<int, int>> keys;
    for (size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        EXPECT_TRUE(keys.insert({kEmbeddedResources[i].type, kEmbeddedResources[i].id}).second)
            << "type " << kEmbeddedResources[i].type << " number " << kEmbeddedResources[i].id
            << " twice";
    }
}

TEST(EmbeddedResources, SharedNumberDistinguishedByType) {
    // Icon group 129 and bitmap 129 are different resources.
    const EmbeddedResource* group = FindEmbeddedResource(kIconGroup, 129);
    const EmbeddedResource* bitmap = FindEmbeddedResource(kBitmap, 129);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(group->size, 20u);
    // Info header, 256 colours of 4 bytes, then the pixels; the BMP file header is not counted.
    EXPECT_EQ(bitmap->size, 40u + 1024 + 2448);
}

TEST(EmbeddedResources, AbsentResourcesAreNull) {
    // Several pairs use a number that exists under another type, such as 1 (icon and manifest) or
    // 129 (icon group and bitmap), so a lookup that ignored the type would fail here.
    const int absent[][2] = {{kBitmap, 130}, {kBitmap, 1},      {kString, 104},
                             {kString, 0},   {kIconGroup, 131}, {kIcon, 2},
                             {kManifest, 2}, {5, 129},          {0, 0}};
    for (const auto& a : absent) {
        EXPECT_EQ(FindEmbeddedResource(a[0], a[1]), nullptr)
            << "type " << a[0] << " number " << a[1];
    }
}

// One resource of a compiled .res file.
struct CompiledResource {
    int type, id, language;
    Bytes data;
};

// Parses a .res file; entries with names instead of numbers are returned with id -1.
std::vector<CompiledResource> ParseRes(const Bytes& b) {
    std::vector<CompiledResource> out;
    size_t at = 0;
    // 32 bytes is the smallest entry header: two sizes (8), a numeric type and number (4 each) and
    // 16 bytes of fixed fields.
    while (at + 32 <= b.size()) {
        const uint32_t dataSize = U32(b, at), headerSize = U32(b, at + 4);
        size_t p = at + 8;
        int numbers[2] = {-1, -1};
        for (int& n : numbers) {
            // 0xFFFF marks a number in the next two bytes; anything else starts a zero-terminated
            // UTF-16 name, which is skipped and leaves -1.
            if (U16(b, p) == 0xFFFF) {
                n = int(U16(b, p + 2));
                p += 4;
            } else {
                while (U16(b, p) != 0) p += 2;
                p += 2;
            }
        }
        // The fixed fields start on a 4-byte boundary after the names; the language lies 6 bytes
        // into them.
        p = (p + 3) & ~size_t(3);
        const int language = int(U16(b, p + 6));
        const size_t dataAt = at + headerSize;
        if (dataAt + dataSize > b.size()) break;
        // A .res file opens with an empty entry of type 0, which is no resource.
        if (numbers[0] != 0) {
            out.push_back({numbers[0], numbers[1], language,
                           Bytes(b.begin() + long(dataAt), b.begin() + long(dataAt + dataSize))});
        }
        // Data is padded to 4 bytes: an entry whose data ends at 45 is followed by one at 48.
        at = (dataAt + dataSize + 3) & ~size_t(3);
    }
    return out;
}

// Compiles quorvel.rc with the MinGW resource compiler and compares what it stores
// with the embedded table: the same resources, the same bytes; strings come from
// their string-table blocks.
TEST(EmbeddedResources, MatchWhatTheResourceCompilerStores) {
    if (std::string(QUORVEL_WINDRES).empty()) GTEST_SKIP() << "no windres";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string res = dir.path + "/quorvel.res";
    const test_support::CommandResult run =
        test_support::RunCommand({QUORVEL_WINDRES, std::string("--include-dir=") + QUORVEL_RES_DIR,
                                  "-J", "rc", "-O", "res", "-i", ResPath("quorvel.rc"), "-o", res});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<CompiledResource> compiled = ParseRes(ReadFile(res));
    ASSERT_FALSE(compiled.empty());

    std::map<std::pair<int, int>, Bytes> fromCompiler;
    for (const CompiledResource& r : compiled) {
        // The language is not part of the keys compared below, so it is checked here.
        EXPECT_EQ(r.language, r.type == kManifest ? 1033 : 1041)
            << "language of type " << r.type << " number " << r.id;
        if (r.type != kString) {
            fromCompiler[{r.type, r.id}] = r.data;
            continue;
        }
        // A block of 16 strings, each a length and UTF-16 characters.
        size_t p = 0;
        for (int i = 0; i < 16 && p + 2 <= r.data.size(); ++i) {
            const size_t length = U16(r.data, p);
            p += 2;
            // An empty slot is a number without a string; storing it would upset the count below.
            if (length == 0) continue;
            Bytes text;
            // Keeps the low byte of each UTF-16 unit, so 0x0051 becomes 'Q', the form the table is
            // compared in.
            for (size_t c = 0; c < length; ++c) text.push_back(uint8_t(U16(r.data, p + 2 * c)));
            p += 2 * length;
            // Blocks count from 1: slot 5 of block 7 is string 6 * 16 + 5 = 101.
            fromCompiler[{kString, (r.id - 1) * 16 + i}] = text;
        }
    }
    std::map<std::pair<int, int>, Bytes> embedded;
    for (size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        embedded[{kEmbeddedResources[i].type, kEmbeddedResources[i].id}] =
            Data(&kEmbeddedResources[i]);
    }
    // Equal counts, with each compiled key found in the table, leave no room for an extra embedded
    // resource.
    EXPECT_EQ(embedded.size(), fromCompiler.size());
    for (const auto& [key, data] : fromCompiler) {
        // Must come before embedded[key], which would insert an empty entry for a missing key.
        ASSERT_EQ(embedded.count(key), 1u)
            << "type " << key.first << " number " << key.second << " not embedded";
        EXPECT_EQ(embedded[key], data) << "type " << key.first << " number " << key.second;
    }
}

}  // namespace
}  // namespace restest
