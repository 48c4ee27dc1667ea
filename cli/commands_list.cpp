// SPDX-License-Identifier: GPL-3.0-or-later
// info and ls: what an image holds.

#include "cli/argument_reader.h"
#include "cli/cli_common.h"

#include "image/file_image.h"
#include "image/image_checksums.h"
#include "image/image_file.h"
#include "image/memory_image.h"
#include "image/volume_label.h"
#include "platform/code_page.h"
#include "platform/dos_time.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Provides two commands that look into a disk image and print what they find: one the layout,
// space, checksums and label, the other the entries of a directory, with its subdirectories on
// request. Both are registered by static objects and entered through their run functions, which
// read the arguments, open the image and return the exit status. The listing works from the
// volume's current directory, which it moves while recursing and then puts back. Its lines gather
// in one string that is handed down the recursion and written out ahead of a damage report or a
// descent. Damage texts gather in a second shared list, from which the exit status is made at the
// end.
std::string trimmedLabel(const std::string& label) {
    std::string text = labelBytesOf(label);
    return imageTextToDisplay(text.data(), text.size());
}

// Declared ahead because the command constants hold pointers to these functions, while their
// bodies name the constants for the usage message.
int runInfo(const std::vector<std::string>& arguments);
int runList(const std::vector<std::string>& arguments);

const CliCommand infoCommand = {
    "info", "IMAGE", "geometry, FAT, free and used space, label and checksums of an image",
    runInfo};
const CliCommand listCommand = {
    "ls", "[-R] [--sort name|type|size|date|none] [--long-names] IMAGE [DIR]",
    "list a directory of an image (-R: and every subdirectory; --long-names: by the long "
    "names of later systems); exit status 6 when some directories can't be read (the rest "
    "is listed)",
    runList};
// These must stay below the commands they take: objects of one source file are initialised in the
// order of their definition.
const CliCommandRegistration registerInfo(infoCommand);
const CliCommandRegistration registerList(listCommand);

int runInfo(const std::vector<std::string>& arguments) {
    ArgumentReader reader(arguments);
    std::vector<std::string> paths;
    while (reader.next()) {
        if (reader.isOption())
            reader.unknownOption();
        else
            paths.push_back(reader.word());
    }
    reader.expectArguments(paths, {"IMAGE"}, 1);
    // Bad words are noted by the reader and looked at once, after the loop. paths[0] below has no
    // check of its own, so an empty list has to end here.
    if (reader.failed()) return reportUsage(infoCommand, reader.problem());
    const std::string& path = paths[0];
    FileImage image;
    uint32_t headerLength = 0;
    if (!openImageOrReport(image, path, &headerLength)) return 1;

    const VolumeGeometry& geometry = image.geometry();
    // Data area only: 354 clusters of 1024 bytes make 362496, and with 102400 of them free the
    // used figure below is 260096.
    uint32_t totalBytes = geometry.dataClusters * geometry.clusterBytes;
    uint32_t free = image.freeBytes();
    // A failed mount does not end the command yet: the layout, sizes and checksums are still
    // printed, and the failure is dealt with where the label is due.
    bool mounted = bool(image.mount());
    std::optional<std::string> label = mounted ? image.label() : std::nullopt;
    bool hasLabel = label.has_value();

    std::printf("image:              %s\n", path.c_str());
    std::printf("header skipped:     %u bytes\n", headerLength);
    // The decoded layout: a disk of the first DOS has no parameter block to print.
    const BootSector& layout = geometry.boot;
    std::printf("bytes per sector:   %u\n", layout.bytesPerSector);
    std::printf("sectors per cluster: %u\n", layout.sectorsPerCluster);
    std::printf("reserved sectors:   %u\n", layout.reservedSectors);
    std::printf("FATs:               %u\n", layout.fatCount);
    std::printf("root entries:       %u\n", layout.rootEntries);
    std::printf("total sectors:      %u\n", layout.totalSectors);
    std::printf("sectors per FAT:    %u\n", layout.sectorsPerFat);
    std::printf("sectors per track:  %u\n", layout.sectorsPerTrack);
    std::printf("heads:              %u\n", layout.heads);
    uint32_t trackSectors = uint32_t(layout.sectorsPerTrack) * layout.heads;
    // Whole cylinders: 9 sectors by 2 heads make 18 per cylinder, so 720 sectors give 40. A layout
    // with zero sectors or heads prints 0 instead of dividing by zero.
    std::printf("cylinders:          %u\n", trackSectors ? layout.totalSectors / trackSectors : 0);
    std::printf("FAT width:          %u bits, %u entries\n", geometry.isFat12() ? 12 : 16,
                image.fat().entryCount());
    std::printf("data clusters:      %u of %u bytes\n", geometry.dataClusters,
                geometry.clusterBytes);
    std::printf("image size:         %u bytes\n", image.size());
    std::printf("total bytes:        %u\n", totalBytes);
    std::printf("free bytes:         %u\n", free);
    std::printf("used bytes:         %u\n", totalBytes - free);
    std::printf("used data end:      %u\n", image.usedDataEnd());
    std::printf("truncated length:   %u\n", truncatedImageLength(image));
    const FatVolume::FatCopies& copies = image.fatCopies();
    std::printf("FAT copies:         %u", copies.copies);
    // One remark at most, the gravest first: differing entries, then an unreadable copy. Agreement
    // is claimed only with more than one copy, so a single FAT prints just its count.
    if (copies.differingEntries)
        std::printf(", %u %s; copy %u is used", copies.differingEntries,
                    copies.differingEntries == 1 ? "entry differs" : "entries differ",
                    copies.copyUsed);
    else if (!copies.readable)
        std::printf(", one can't be read; copy %u is used", copies.copyUsed);
    else if (copies.copies > 1)
        std::printf(", they agree");
    std::printf("\n");
    // Of the image's bytes after any header: those of the file when it has none.
    if (std::optional<Checksums> sums = imageChecksums(image)) {
        std::printf("sha256:             %s\n", sums->sha256.c_str());
        std::printf("md5:                %s\n", sums->md5.c_str());
        std::printf("crc32:              %s\n", sums->crc32.c_str());
    }
    // The label lives in the root directory: without it, the label is unknown.
    if (!mounted) {
        std::printf("label:              (unknown)\n");
        // Standard output may be buffered; flushing puts the lines above ahead of whatever the
        // report prints.
        std::fflush(stdout);
        // Mounts a second time for the sake of the helper's report. Its result is not looked at:
        // the status is 1 either way.
        mountOrReport(image, path);
        return 1;
    }
    // The volume is mounted here, so an absent label really means none, unlike the unknown case
    // above.
    std::printf("label:              %s\n", hasLabel ? trimmedLabel(*label).c_str() : "(none)");
    // Damaged directories are told but leave the exit status at 0, unlike in the listing.
    const std::vector<DamagedDirectory>& damaged = image.tree().damaged();
    if (!damaged.empty()) {
        std::printf("unread directories: %zu\n", damaged.size());
        for (const DamagedDirectory& directory : damaged)
            std::printf("  %s: %s\n", directory.path.c_str(), directory.reason.c_str());
    }
    return 0;
}

// Matches the whole word, case included. On an unknown word key keeps its value, so the caller's
// default survives.
bool parseSortKey(const std::string& text, uint8_t& key) {
    static const struct {
        const char* name;
        uint8_t key;
    } keys[] = {{"name", sortByName},
                {"type", sortByType},
                {"size", sortBySize},
                {"date", sortByDate},
                {"none", sortNone}};
    for (const auto& k : keys) {
        if (text == k.name) {
            key = k.key;
            return true;
        }
    }
    return false;
}

// Puts value in exactly width decimal digits, zero-padded.
char* putDigits(char* at, unsigned value, int width) {
    // Fills from the right, so the lowest digit lands last: 7 in width 2 gives "07". Digits beyond
    // the width are dropped from the front, 123 giving "23". No terminator is written; the
    // returned position lets calls follow one another.
    for (int i = width - 1; i >= 0; --i) {
        at[i] = char('0' + value % 10);
        value /= 10;
    }
    return at + width;
}

// One line, added to out: "YYYY-MM-DD hh:mm:ss       SIZE  PATH". Built by hand: a
// listing prints a line per file, and formatted printing costs more than the rest of the
// work. A directory's lines are written together.
void printEntry(std::string& out, const std::string& directoryPath, const FileEntry& entry,
                bool longNames) {
    DosDateTime when = decodeDosDateTime(entry.date, entry.time);
    // The date and time with their separators take 20 characters, the size 10 and the two blanks
    // 2: 32 in all. A longer fixed part needs a larger buffer.
    char line[40];
    char* at = putDigits(line, unsigned(when.year), 4);
    *at++ = '-';
    at = putDigits(at, unsigned(when.month), 2);
    *at++ = '-';
    at = putDigits(at, unsigned(when.day), 2);
    *at++ = ' ';
    at = putDigits(at, unsigned(when.hour), 2);
    *at++ = ':';
    at = putDigits(at, unsigned(when.minute), 2);
    *at++ = ':';
    at = putDigits(at, unsigned(when.second), 2);
    *at++ = ' ';
    char size[16];
    size_t sizeLength = 0;
    if (entry.isDirectory) {
        std::memcpy(size, "<DIR>", 5);
        sizeLength = 5;
    } else {
        char digits[12];
        size_t n = 0;
        uint32_t value = entry.size;
        // Digits come out lowest first and are turned round below: 1440 is stored as 0, 4, 4, 1.
        // Testing after the step gives an empty file its "0". The largest 32-bit size has ten
        // digits, which fits the column exactly.
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value);
        while (n)
            size[sizeLength++] = digits[--n];
    }
    // Right-aligns in ten columns: "<DIR>" gets five blanks before it.
    for (size_t pad = sizeLength; pad < 10; ++pad)
        *at++ = ' ';
    std::memcpy(at, size, sizeLength);
    at += sizeLength;
    *at++ = ' ';
    *at++ = ' ';
    // Appended by length, since line has no terminating zero.
    out.append(line, size_t(at - line));
    out += directoryPath;
    // The root's path is already a lone backslash; another would double it. "\" gives "\NAME",
    // while "\DOS" gives "\DOS\NAME".
    if (directoryPath != "\\") out += '\\';
    // The long name goes out as it is, the short one is converted first; listDirectory treats the
    // path the same way.
    out += longNames ? entry.givenName : hostDisplayName(entry.displayName);
    out += '\n';
}

// Writes what was put together and empties it, keeping its storage for the next lines.
void writeOut(std::string& out) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
}

bool isDotEntry(const FileEntry& entry) {
    return std::strcmp(entry.displayName, ".") == 0 || std::strcmp(entry.displayName, "..") == 0;
}

// Only real subdirectories are walked: a damaged entry whose name starts with a dot
// leads back into the directory that holds it.
bool isSubdirectory(const FileEntry& entry) { return entry.isDirectory && entry.name[0] != '.'; }

// Lists the current directory; with recurse, each subdirectory's contents follow its line.
// out holds lines not yet written. A directory that can't be read is listed, and what is
// wrong with it told right after its line and added to damage.
bool listDirectory(FatVolume& image, uint8_t sortKey, bool recurse, bool longNames,
                   std::string& out, std::vector<std::string>& damage) {
    std::optional<std::string> path = longNames ? image.currentGivenPath() : image.currentPath();
    if (!path) return false;
    std::string directoryPath = longNames ? *path : imageTextToDisplay(path->data(), path->size());
    for (const FileEntry& entry : image.fileList(sortKey, longNames)) {
        if (isDotEntry(entry)) continue;
        printEntry(out, directoryPath, entry, longNames);
        if (!entry.damage.empty()) {
            // The entry's own line must be out before its damage is reported.
            writeOut(out);
            // The tree's fuller account is preferred; the entry's own text serves when the tree
            // has none for it.
            std::vector<DamagedDirectory> damaged = image.tree().damagedAmong({entry});
            damage.push_back(damaged.empty() ? entry.damage : damageText(damaged[0], longNames));
            reportDamage(damage.back());
            continue;
        }
        if (recurse && isSubdirectory(entry)) {
            // The way back is kept here rather than taken through "..": a damaged
            // directory may have no ".." entry at all.
            DirectoryTree::Position saved = image.tree().position();
            if (!image.enterDirectory(entry.nodeIndex)) continue;
            // A false return from below leaves out unwritten, so the lines gathered so far go out
            // before the descent.
            writeOut(out);
            bool ok = listDirectory(image, sortKey, true, longNames, out, damage);
            // Restored before ok is looked at, so the volume is back in this directory on failure
            // too.
            image.tree().restore(saved);
            // A path that can't be had ends the whole listing, whereas a damaged entry is noted
            // and passed over.
            if (!ok) return false;
        }
    }
    writeOut(out);
    return true;
}

int runList(const std::vector<std::string>& arguments) {
    bool recurse = false;
    bool longNames = false;
    uint8_t sortKey = sortByName;
    std::vector<std::string> rest;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        std::string value;
        // The known options are tried first: isOption would take them too and have them refused as
        // unknown.
        if (reader.flag("-R") || reader.flag("--recursive")) {
            recurse = true;
        } else if (reader.flag(longNamesOption)) {
            longNames = true;
        } else if (reader.option("--sort", value)) {
            if (!parseSortKey(value, sortKey))
                reader.notOneOf(value, "sort key", "name type size date none");
        } else if (reader.isOption()) {
            reader.unknownOption();
        } else {
            rest.push_back(reader.word());
        }
    }
    reader.expectArguments(rest, {"IMAGE"}, 2);
    if (reader.failed()) return reportUsage(listCommand, reader.problem());
    const std::string& path = rest[0];
    FileImage image;
    // Mounting is tried only once the image is open, and the first failure ends the command.
    if (!openImageOrReport(image, path) || !mountOrReport(image, path)) return 1;
    // listDirectory takes no path, so a DIR argument acts by changing the volume's current
    // directory beforehand.
    if (rest.size() == 2 && !changeToImageDirectory(image, path, rest[1], longNames)) return 1;
    reportFatCopiesDiffer(image, path);
    std::string out;
    std::vector<std::string> damage;
    if (!listDirectory(image, sortKey, recurse, longNames, out, damage))
        return reportError("The directories of the image " + path + " cannot be read.");
    return reportUnreadDirectories(damage, true);
}

} // namespace
