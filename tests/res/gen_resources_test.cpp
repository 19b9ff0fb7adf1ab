// SPDX-License-Identifier: MIT
// The generator remakes the committed files exactly, and both build steps that
// read the resources fail with one clear line on bad input.
#include <string>

#include "res_files.h"
#include "run_command.h"

namespace restest {
namespace {

using test_support::CommandResult;
using test_support::RunCommand;

// Runs the resource generator and the CMake embedding script as child processes and judges them by
// exit status, error text and the files they leave. Each run works in a temporary folder, so the
// committed files are only read. LineCount counts newline characters, so a last line without one
// adds nothing.
int LineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

TEST(GenResources, ReproducesTheCommittedFilesByteForByte) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const CommandResult run = RunCommand({QUORVEL_GEN_RESOURCES, dir.path});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"emblem_small.bmp", "emblem_large.bmp", "quorvel.ico", "help_font.bmp"}) {
        const Bytes made = ReadFile(dir.path + "/" + name), committed = ReadFile(ResPath(name));
        // Without this, two empty files would compare as equal.
        ASSERT_FALSE(committed.empty()) << name;
        // Equal sizes keep the index below within both files. The byte loop then stops at the
        // first difference and reports its offset, not a dump of both files.
        ASSERT_EQ(made.size(), committed.size()) << name;
        for (size_t i = 0; i < made.size(); ++i) {
            ASSERT_EQ(made[i], committed[i]) << name << ": first differing byte at offset " << i;
        }
    }
}

TEST(GenResources, FailsWithOneLineWhenTheFolderCannotBeWritten) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The subfolder is never created, so the first file cannot be opened there. Status 1 tells
    // this failure from the usage error, which gives 2.
    const CommandResult run = RunCommand({QUORVEL_GEN_RESOURCES, dir.path + "/missing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("missing/emblem_small.bmp"), std::string::npos) << run.err;
}

TEST(GenResources, UsageWithoutAFolder) {
    const CommandResult run = RunCommand({QUORVEL_GEN_RESOURCES});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: gen_resources OUTDIR"), std::string::npos) << run.err;
}

// The embedding step rejects scripts it cannot read faithfully, naming the line.
TEST(EmbedScript, RejectsBadScriptsNamingTheLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n  IDS_NONE \"x\"\nEND\n",
         "bad.rc:4: unknown resource identifier 'IDS_NONE'"},
        {"// emblem\n\n1 BITMAP \"absent.bmp\"\n",
         "bad.rc:3: cannot find resource file 'absent.bmp'"},
        {"1 MENU \"menu.txt\"\n", "bad.rc:1: unsupported line: 1 MENU \"menu.txt\""},
        {"STRINGTABLE\nBEGIN\n  7 \"a\\tb\"\nEND\n", "bad.rc:3: expected a string entry"},
        {"STRINGTABLE\nBEGIN\n  7 \"open\"\n", "STRINGTABLE without END"},
        {"#include \"absent.h\"\n", "bad.rc:1: cannot find included file 'absent.h'"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_FALSE(dir.path.empty());
        std::FILE* header = std::fopen((dir.path + "/ids.h").c_str(), "w");
        ASSERT_NE(header, nullptr);
        // Defines one identifier, so that the include in the first script succeeds and IDS_NONE is
        // still unknown.
        std::fputs("#define IDS_SOME 5\n", header);
        std::fclose(header);
        std::FILE* rc = std::fopen((dir.path + "/bad.rc").c_str(), "w");
        ASSERT_NE(rc, nullptr);
        std::fputs(c.script, rc);
        std::fclose(rc);
        const std::string output = dir.path + "/out.cpp";
        // CMake needs the -D definitions before -P, or the script does not see them.
        const CommandResult run = RunCommand({QUORVEL_CMAKE, "-DRC_FILE=" + dir.path + "/bad.rc",
                                              "-DOUTPUT=" + output, "-P", QUORVEL_EMBED_SCRIPT});
        EXPECT_NE(run.status, 0) << c.script;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.script << "\n" << run.err;
        // A failing status is not enough: out.cpp must not hold a partly written table either.
        EXPECT_TRUE(ReadFile(output).empty()) << "no output for a bad script:\n" << c.script;
    }
}

}  // namespace
}  // namespace restest
