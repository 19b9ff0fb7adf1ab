// SPDX-License-Identifier: MIT
// quorvel-render's command line: the --layout line and every kind of bad input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "layout_reference.h"
#include "run_command.h"
#include "temp_folder.h"

namespace {

using Result = test_support::CommandResult;

// quorvel-render in a folder of its own, so that nothing it might write
// lands among the tests' files.
Result RunRender(const std::vector<std::string>& args) {
    // This local object stays in scope until the command has returned its result, so the folder is
    // there for the whole run.
    const test_support::TempFolder dir("quorvel-cli");
    return test_support::RunRender(args, {dir.path});
}

// Builds the full expected output from the reference layout, so the program is never compared with
// its own arithmetic. For 1920x1080 the gcd is 120 and the ratio 16:9; multiplier 2 is the first
// to lift 9 to at least 12, giving 32 columns, 18 rows and 60-pixel cells. ReferenceLayout has no
// orientation, so it is worked out here, with squares as landscape.
std::string LayoutLine(int width, int height) {
    const ReferenceLayout r = ReferenceLayoutFor(width, height);
    return "columns=" + std::to_string(r.columns) + " rows=" + std::to_string(r.rows) +
           " cellWidth=" + std::to_string(r.cellWidth) +
           " cellHeight=" + std::to_string(r.cellHeight) +
           " marginLeft=" + std::to_string(r.marginLeft) +
           " marginRight=" + std::to_string(r.marginRight) +
           " marginTop=" + std::to_string(r.marginTop) +
           " marginBottom=" + std::to_string(r.marginBottom) +
           " landscape=" + std::to_string(width >= height ? 1 : 0) + "\n";
}

// The expected text is spelled out instead of taken from LayoutLine, which pins the field names,
// order and spacing independently of that helper.
TEST(RenderCli, LayoutLineHasTheDocumentedForm) {
    const Result r = RunRender({"1024x768", "--layout"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "columns=16 rows=12 cellWidth=64 cellHeight=64 marginLeft=0 marginRight=0 "
              "marginTop=0 marginBottom=0 landscape=1\n");
    EXPECT_EQ(r.err, "");
}

// Seeded random sizes, none of them worked by hand anywhere, against the
// independent reference.
TEST(RenderCli, LayoutAgreesWithReferenceAtUnlistedSizes) {
    // The fixed seed repeats the same sizes on each run with a given standard library. Another
    // library may map the generator's numbers to other sizes, so failures print the size.
    std::mt19937 random(20261222);
    // From 10 up the reference always yields a layout; smaller sides give zero counts, which
    // TinySizeHasNoLayout covers.
    std::uniform_int_distribution<int> side(10, 8192);
    for (int i = 0; i < 40; ++i) {
        const int width = side(random);
        const int height = side(random);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        // The option comes before the size here and after it in other tests, so both orders must
        // work.
        const Result r = RunRender({"--layout", size});
        EXPECT_EQ(r.status, 0) << size << ": " << r.err;
        EXPECT_EQ(r.out, LayoutLine(width, height)) << size;
    }
}

// A short side of 9 is valid input, so the status is 0 and the counts are zero. The orientation is
// still reported: 9 < 2000 gives landscape=0.
TEST(RenderCli, TinySizeHasNoLayout) {
    const Result r = RunRender({"9x2000", "--layout"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "columns=0 rows=0 cellWidth=0 cellHeight=0 marginLeft=0 marginRight=0 "
              "marginTop=0 marginBottom=0 landscape=0\n");
}

TEST(RenderCli, BadInputIsOneLineAndStatusTwo) {
    const struct {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{}, "missing size"},
        {{"--layout"}, "missing size"},
        {{"1024", "--layout"}, "malformed size"},
        {{"1024x", "--layout"}, "malformed size"},
        {{"x768", "--layout"}, "malformed size"},
        {{"10a24x768", "--layout"}, "malformed size"},
        {{"1024x768x2", "--layout"}, "malformed size"},
        {{"+1024x768", "--layout"}, "malformed size"},
        {{" 1024x768", "--layout"}, "malformed size"},
        {{"0x768", "--layout"}, "zero side"},
        {{"1024x0", "--layout"}, "zero side"},
        {{"-5x768", "--layout"}, "negative"},
        {{"1024x-768", "--layout"}, "negative"},
        {{"16385x768", "--layout"}, "too large"},
        {{"1024x99999999999", "--layout"}, "too large"},
        {{"1024x768", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"1024x768", "-o"}, "needs an argument"},
        {{"1024x768", "--depth"}, "needs an argument"},
        {{"1024x768", "--depth", "24"}, "unsupported depth"},
        {{"1024x768", "800x600", "--layout"}, "unexpected argument"},
        {{"1024\u00d7", "--layout"}, "malformed size"},
        {{"\u00d7768", "--layout"}, "malformed size"},
        {{"1024\u00d7\u00d7768", "--layout"}, "malformed size"},
        {{"1024\xc3"
          "768",
          "--layout"},
         "malformed size"},
        {{"1024\u00d70", "--layout"}, "zero side"},
        {{"1024x768", "--layout", "-o", "x.png"}, "--layout prints the layout and writes no file"},
        {{"-o", "-", "--layout", "1024x768"}, "--layout prints the layout and writes no file"},
    };
    for (const auto& c : cases) {
        std::string joined;
        // Brackets keep argument boundaries and stray spaces visible, as in "[
        // 1024x768][--layout]".
        for (const std::string& a : c.args) joined += "[" + a + "]";
        const Result r = RunRender(c.args);
        EXPECT_EQ(r.status, 2) << joined;
        EXPECT_EQ(r.out, "") << joined;
        // Matches a fragment, leaving the rest of the message free to change.
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << joined << " said: " << r.err;
        // Must come before the newline check: on empty text find() gives npos and size() - 1 wraps
        // to the same value, so that check would pass.
        ASSERT_FALSE(r.err.empty()) << joined;
        // The first newline must also be the last character, which rules out both a second line
        // and a missing line end.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << joined << ": not one line: " << r.err;
    }
}

// 16384 is the inclusive limit; the bad-input table refuses 16385. No divisor of 16384 up to 12
// reaches the target, so the grid is 12 x 12 with 1365-pixel cells and margins of 2.
TEST(RenderCli, LargestSizeIsAccepted) {
    const Result r = RunRender({"16384x16384", "--layout"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, LayoutLine(16384, 16384));
}

// Every way of writing the size gives the same layout.
TEST(RenderCli, SizeTakesXCapitalXAndTheMultiplicationSign) {
    for (const char* size : {"1920x1080", "1920X1080", "1920\u00d71080"}) {
        const Result r = RunRender({size, "--layout"});
        EXPECT_EQ(r.status, 0) << size << ": " << r.err;
        EXPECT_EQ(r.out, LayoutLine(1920, 1080)) << size;
    }
}

TEST(RenderCli, HelpPrintsUsageWithBothSpellings) {
    for (const char* help : {"--help", "-h"}) {
        const Result r = RunRender({help});
        EXPECT_EQ(r.status, 0) << help;
        // rfind with position 0 can match nowhere but the start, making this a prefix test.
        EXPECT_EQ(r.out.rfind("usage: quorvel-render WIDTHxHEIGHT", 0), 0u)
            << help << ": " << r.out;
        EXPECT_NE(r.out.find("-h, --help"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << help;
    }
}

TEST(RenderCli, VersionIsOneLine) {
    const Result r = RunRender({"--version"});
    EXPECT_EQ(r.status, 0);
    // Adjacent literals are joined at compile time, so QUORVEL_VERSION must expand to a string
    // literal.
    EXPECT_EQ(r.out, "quorvel-render " QUORVEL_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
