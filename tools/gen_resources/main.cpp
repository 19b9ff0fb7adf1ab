// SPDX-License-Identifier: MIT
// gen_resources OUTDIR: draws the two emblem bitmaps, the icon and the help font into OUTDIR.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "emblem.h"
#include "font.h"
#include "icon.h"
#include "image_files.h"

namespace {

// Writes one file into the output folder; prints one line and returns false on failure.
bool Emit(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder + "/" + name;
    if (!gen::WriteFile(path, bytes)) {
        std::fprintf(stderr, "gen_resources: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// Draws one emblem into the folder; prints one line and returns false if its design
// does not work out or the file cannot be written.
bool EmitEmblem(const std::string& folder, const char* name, const gen::EmblemDesign& design) {
    std::string fault;
    const gen::IndexedImage image = gen::RenderEmblem(design, &fault);
    if (!fault.empty()) {
        std::fprintf(stderr, "gen_resources: %s: %s\n", name, fault.c_str());
        return false;
    }
    return Emit(folder, name, gen::EncodeBmp8(image, gen::EmblemColourTable()));
}

// Draws the help font into the folder; prints one line and returns false if its
// glyph table does not work out or the file cannot be written.
bool EmitFont(const std::string& folder, const char* name) {
    std::string fault;
    const gen::IndexedImage image = gen::DrawFont(&fault);
    if (!fault.empty()) {
        std::fprintf(stderr, "gen_resources: %s: %s\n", name, fault.c_str());
        return false;
    }
    return Emit(folder, name, gen::EncodeBmp1(image, gen::FontColourTable()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_resources OUTDIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    const gen::IconPicture icon = gen::DrawIcon();
    const bool ok =
        EmitEmblem(folder, "emblem_small.bmp", gen::SmallEmblemDesign()) &&
        EmitEmblem(folder, "emblem_large.bmp", gen::LargeEmblemDesign()) &&
        Emit(folder, "quorvel.ico",
             gen::EncodeIcon4(icon.colours, gen::StandardColourTable(), icon.transparent)) &&
        EmitFont(folder, "help_font.bmp");
    return ok ? 0 : 1;
}
