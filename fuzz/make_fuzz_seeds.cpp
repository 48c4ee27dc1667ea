// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the first inputs of the fuzz targets into a folder, one subfolder a target:
// small images the core makes itself (saved cut after their last data, as the program
// saves them), settings files, and entry names.
// Usage: make_fuzz_seeds FOLDER

#include "image/fat_volume.h"
#include "image/image_file.h"
#include "image/memory_image.h"

#include "floppy/sector_map.h"
#include "fuzz_support.h"
#include "image/directory_create.h"
#include "image/inject.h"
#include "image/new_image.h"
#include "image/volume_label.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

std::string folder;

void writeSeed(const std::string& target, const std::string& name, const std::string& bytes) {
    ::mkdir((folder + "/" + target).c_str(), 0700);
    writeWholeFile(folder + "/" + target + "/" + name,
                   reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool enter(FatVolume& image, const char* displayName) {
    for (const FileEntry& record : image.fileList(sortNone))
        if (std::strcmp(record.displayName, displayName) == 0)
            return image.enterDirectory(record.nodeIndex);
    return false;
}

void inject(FatVolume& image, const std::string& name, size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes += char('a' + i % 26);
    const std::string path = fuzzScratchFolder() + "/" + name;
    writeWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    FUZZ_CHECK(injectFile(image, path), name);
}

// The edit scripts of fuzz_edits: an operation byte and its arguments each.
std::string injectEdit(const std::string& name, bool longNames, uint16_t length) {
    return std::string{'\0', char(name.size())} + name + char(longNames) + char(length & 0xFF) +
           char(length >> 8) + char(name.size());
}
std::string makeDirectoryEdit(const std::string& name, bool longNames) {
    return std::string{'\1', char(name.size())} + name + char(longNames);
}
std::string labelEdit(const std::string& text) {
    return std::string{'\2', char(text.size())} + text;
}
std::string enterEdit(uint8_t record) { return std::string{'\3', char(record)}; }
constexpr char upEdit = '\4';

// The script's length, the script (the setup byte first), then the image file if any.
std::string editsInput(uint8_t setup, const std::string& edits, const std::string& image = {}) {
    const std::string script = char(setup) + edits;
    FUZZ_CHECK(script.size() < 256, "script too long");
    return char(script.size()) + script + image;
}

std::string readWholeFile(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        while (size_t got = std::fread(chunk, 1, sizeof chunk, file))
            bytes.append(chunk, got);
        std::fclose(file);
    }
    return bytes;
}

void writeEditSeeds() {
    // Files and a directory tree on a new 160 KB image, then a label.
    const std::string tree =
        injectEdit("readme.txt", false, 300) + makeDirectoryEdit("DOCS", false) + enterEdit(1) +
        injectEdit("notes.txt", false, 1500) + makeDirectoryEdit("Long Directory Name", true) +
        upEdit + labelEdit("FUZZ SEED");
    writeSeed("fuzz_edits", "new-160k", editsInput(0, tree));
    // A 1.44 MB image made full by large files; a long name; removing the label.
    writeSeed("fuzz_edits", "new-1440k",
              editsInput(13, injectEdit("a long file name.text", true, 40000) +
                                 injectEdit("big.bin", false, 0xFFFF) + labelEdit("")));
    // The same edits on saved images, in memory (0) and from the file (1).
    const std::string image = readWholeFile(folder + "/fuzz_image/160k.img");
    writeSeed("fuzz_edits", "file-160k-memory", editsInput(0, tree, image));
    writeSeed("fuzz_edits", "file-720k-file",
              editsInput(1,
                         enterEdit(3) + injectEdit("more.txt", true, 5000) + upEdit +
                             makeDirectoryEdit("NEW", false) + labelEdit("relabelled"),
                         readWholeFile(folder + "/fuzz_image/720k.img")));
}

// fuzz_save: a byte of choices, then the image.
void writeSaveSeeds() {
    const std::string images[] = {"160k.img", "720k.img", "1440k.img"};
    const uint8_t choices[] = {0x00, 0x03, 0x1D, 0x2A};
    for (size_t i = 0; i < 4; ++i) {
        const std::string& image = images[i % 3];
        writeSeed("fuzz_save", std::to_string(choices[i]) + "-" + image,
                  char(choices[i]) + readWholeFile(folder + "/fuzz_image/" + image));
    }
}

// fuzz_sector_map: a byte (the run finished), a comment, the map's text.
void writeSectorMapSeeds() {
    auto seed = [](const std::string& name, bool finished, const std::string& comment,
                   const std::string& text) {
        writeSeed("fuzz_sector_map", name,
                  std::string{char(finished), char(comment.size())} + comment + text);
    };
    // As the program writes one: a 360 KB disk with a bad track and an untried rest.
    SectorMap map(720, SectorState::good);
    map.set(18, 9, SectorState::bad);
    map.set(700, 20, SectorState::untried);
    seed("ours", false, "Sector map of /tmp/disk.img", map.mapfileText({"Drive: sim:x"}, false));
    // As other tools write them: decimal and octal, blocks of every status, a block that
    // ends inside a sector, Windows line ends.
    seed("theirs", true, "a\nline break",
         "# Mapfile. Created by another tool\r\n"
         "# current_pos  current_status  current_pass\r\n"
         "0x00012000     *               3\r\n"
         "0x00000000  0x00010000  +\r\n"
         "65536  01000  *\r\n"
         "0x10200  0x100  /\r\n"
         "0x10300  0x1D00  -\r\n"
         "0x12000  0x101  ?\r\n");
}

// fuzz_transfer: the script's length, the script (the read's drive, faults, choices and
// answers, where the write goes, then the same for the write), the disk's first bytes.
void writeTransferSeeds() {
    auto seed = [](const std::string& name, const std::string& script, const std::string& image) {
        FUZZ_CHECK(script.size() <= 64, "script too long");
        writeSeed("fuzz_transfer", name,
                  char(script.size()) + script + readWholeFile(folder + "/fuzz_image/" + image));
    };
    using namespace std::string_literals;
    // Type 1.44 MB, no flags, no faults; all tracks; answer Ignore, Yes, no cancel.
    const std::string cleanRead = "\x03\x00\x00\x00\x01\x01\x01\x00"s;
    // To a blank disk of the image's size: formatted, all tracks, verify all, check.
    const std::string cleanWrite = "\x00\x00\x03\x00\x00\x35\x01\x01\x01\x00"s;
    seed("clean-720k", cleanRead + cleanWrite, "720k.img");
    // A sector that fails twice, read with a salvage and a record after a Retry; the
    // write formats, loses its writes and verifies with the damaged sectors listed.
    seed("faults-1440k",
         "\x03\x00\x01\x00\x01\x03\x02\x06\x02\x00\x01\x01\x00"s
         "\x00\x00\x03\x08\x01\x02\x00\x05\x80\x55\x02\x01\x00\x01\x00"s,
         "1440k.img");
    // Only the tracks in use read; a compare with the same disk.
    seed("compare-160k", "\x03\x00\x00\x01\x01\x01\x01\x00\x01\x03\x00\x00\x10\x01\x02\x01\x00"s,
         "160k.img");
    // A drive of 360 KB; a write-protected disk taken out after track 5; Cancel.
    seed("protected-160k",
         "\x00\x00\x00\x00\x01\x01\x01\x00\x00\x00\x00\x42\x05\x00\x34\x01\x00\x01\x09"s,
         "160k.img");
}

// fuzz_resume: the script's length, the script (the drive and its faults, the layout row,
// the image's and the map's length, the map's runs, the sector changed, the Cancel), the
// disk's first bytes.
void writeResumeSeeds() {
    auto seed = [](const std::string& name, const std::string& script, const std::string& image) {
        FUZZ_CHECK(script.size() <= 64, "script too long");
        writeSeed("fuzz_resume", name,
                  char(script.size()) + script + readWholeFile(folder + "/fuzz_image/" + image));
    };
    using namespace std::string_literals;
    // Nothing read yet: the layout from the map's size, every sector read.
    seed("untried-720k", "\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\xFF\xFF\x00"s,
         "720k.img");
    // 512 sectors read, 10 bad, the rest untried; a sector that never reads.
    seed("partial-1440k",
         "\x03\x00\x01\x14\x01\x03\x00\x00\x00\x00\x00\x00\x00\x00\x02\xFF\x01\x00\x09\x00\x01"
         "\x02\xFF\xFF\x00"s,
         "1440k.img");
    // A short image and a shorter map of a 160 KB disk, the layout given, a sector read
    // before that the disk no longer holds; the disk taken out after track 20, Cancel.
    seed("short-160k",
         "\x00\x04\x14\x00\x01\x01\x64\x00\x01\x96\x00\x01\x31\x00\x00\x01\x03\x00\x05"s,
         "160k.img");
    // Another disk: the boot sector read before differs from the one in the drive.
    seed("other-disk-1440k",
         "\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x11\x00\x00\x02\x00\x00\x00"s, "1440k.img");
}

// A label, files in the root, a directory with a file and a directory inside.
void writeImageSeed(uint32_t row, const std::string& name) {
    MemoryImage image;
    FUZZ_CHECK(newImage(image, row), name);
    FUZZ_CHECK(setLabel(image, "FUZZ SEED"), name);
    inject(image, "readme.txt", 300);
    inject(image, "data.bin", 3000);
    FUZZ_CHECK(makeDirectory(image, "DOCS"), name);
    FUZZ_CHECK(enter(image, "docs"), name);
    inject(image, "notes.txt", 700);
    FUZZ_CHECK(makeDirectory(image, "OLD"), name);
    FUZZ_CHECK(enter(image, "old"), name);
    inject(image, "empty.txt", 0);
    const std::string path = folder + "/fuzz_image/" + name;
    ::mkdir((folder + "/fuzz_image").c_str(), 0700);
    FUZZ_CHECK(saveImageFile(image, path, 1), name);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    folder = argv[1];
    ::mkdir(folder.c_str(), 0700);

    // 160 KB (one cluster a sector), 720 KB (two sectors a cluster), 1.44 MB.
    writeImageSeed(0, "160k.img");
    writeImageSeed(8, "720k.img");
    writeImageSeed(13, "1440k.img");

    writeEditSeeds();
    writeSaveSeeds();
    writeSectorMapSeeds();
    writeTransferSeeds();
    writeResumeSeeds();

    writeSeed("fuzz_ini", "settings.ini",
              "[Settings]\r\nUSECTL3D=TRUE\r\nOVERWRITEEXTRACT=FALSE\r\nHEIGHTFONT=-13\r\n"
              "FONT=Courier\r\nPATHEXTRACT=/home/user/extract/\r\nMETHEXTR=CREATE\r\n");
    writeSeed("fuzz_ini", "sections.ini",
              "; comment\n[First]\nKey = value one \n\n[ fuzz ]\nkey=\nOther=2\n[First]\nMore=x\n");

    writeSeed("fuzz_settings", "quorvane.ini",
              "[QUORVANE]\r\nUSECTL3D=TRUE\r\nOVERWRITEEXTRACT=FALSE\r\nHEIGHTFONT=-13\r\n"
              "FONT=Courier New\r\nPATHEXTRACT=/home/user/extract/\r\nMETHEXTR=CREATE\r\n"
              "LONGNAMES=yes\r\nDEVICEA=sim:/tmp/a.img,type=720\r\nITALICFONT=300\r\n");
    writeSeed("fuzz_settings", "sections.ini",
              "; written by hand\n[Other]\nFONT=kept\n[quorvane]\n  verify = 0 \n"
              "WEIGHTFONT=99999999999\n\n[QUORVANE]\nREADRECORD=TRUE\nTRUNCIMA\n[Last]\nx=1");

    writeSeed("fuzz_host_names", "plain", "README  TXT");
    writeSeed("fuzz_host_names", "dots", "..         ");
    writeSeed("fuzz_host_names", "slash", "A/B     C/D");
    writeSeed("fuzz_host_names", "held-e5",
              "\x05"
              "ABC    \x01\x7f\x80");
    return 0;
}
