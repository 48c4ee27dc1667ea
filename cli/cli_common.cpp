// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_common.h"

#include "image/fat_volume.h"
#include "image/file_image.h"
#include "image/image_file.h"
#include "platform/code_page.h"
#include "platform/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Holds the list that each CliCommandRegistration appends to and registeredCommands() hands out.
// The vector is a function-local static, so it is built on the first call. Registrations run as
// static initialisers in several source files, in an order between files that the language leaves
// open; a plain global vector might not yet be constructed when the first one appends.
std::vector<CliCommand>& commandTable() {
    static std::vector<CliCommand> table;
    return table;
}

} // namespace

CliCommandRegistration::CliCommandRegistration(const CliCommand& command) {
    commandTable().push_back(command);
}

const std::vector<CliCommand>& registeredCommands() { return commandTable(); }

int reportError(const std::string& sentence) {
    std::fprintf(stderr, "quorvane-cli: %s\n", sentence.c_str());
    return 1;
}

void printCommandHelp(const CliCommand& command, FILE* out) {
    std::fprintf(out, "usage: quorvane-cli %s %s\n\n%s\n", command.name, command.usage,
                 command.summary);
    // Printed as it stands, with no newline added, so details must end its own last line.
    if (command.details) std::fprintf(out, "\n%s", command.details);
}

bool printedOwnHelp(const CliCommand& command, const std::vector<std::string>& arguments,
                    const char* details) {
    for (const std::string& a : arguments) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            // The full stop after the summary is added here, so the summary itself carries none.
            std::printf("usage: quorvane-cli %s %s\n%s.\n\n%s", command.name, command.usage,
                        command.summary, details);
            return true;
        }
    }
    return false;
}

int reportUsage(const CliCommand& command, const std::string& problem) {
    std::fprintf(stderr, "quorvane-cli: %s\nusage: quorvane-cli %s %s\n", problem.c_str(),
                 command.name, command.usage);
    return 2;
}

namespace {

// The stat checks every load makes first, then the loader's result reported.
template <typename Loader>
bool loadOrReport(const std::string& path, uint32_t* headerLength, Loader load) {
    // Checking with stat before the loader runs gives a missing path and a folder their own
    // sentences.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        reportError(errno == ENOENT
                        ? "The file " + path + " does not exist."
                        : "The file " + path + " cannot be read: " + std::strerror(errno) + ".");
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reportError(path + " is a folder, not an image file.");
        return false;
    }
    ImageFileStart start;
    Result loaded = load(&start);
    // bootSectorFound separates the two kinds of failure: without a boot sector the file may be no
    // image at all, so the cause is narrowed down below; with one, the image is recognised and
    // only its loading failed.
    if (!loaded && !start.bootSectorFound) {
        if (loaded.failure == Failure::hostReadFailed)
            reportError("The file " + path + " cannot be read" +
                        (loaded.detail.empty() ? "" : ": " + loaded.detail) + ".");
        else if (loaded.failure == Failure::badField)
            reportError("The image " + path + " has a damaged boot sector: " + loaded.detail + ".");
        else
            reportError("The file " + path +
                        " is not a floppy image: no boot sector in its first 1024 bytes (" +
                        (loaded.detail.empty() ? failureText(loaded) : loaded.detail) + ").");
        return false;
    }
    if (!loaded) {
        reportError("The image " + path + " cannot be loaded: " + failureText(loaded) + ".");
        return false;
    }
    // Written only on success; after a failure the caller's variable keeps its old value.
    if (headerLength) *headerLength = start.headerLength;
    return true;
}

} // namespace

bool loadImageOrReport(FatVolume& volume, const std::string& path, uint32_t* headerLength) {
    return loadOrReport(path, headerLength,
                        [&](ImageFileStart* start) { return readImageFile(volume, path, start); });
}

bool openImageOrReport(FileImage& volume, const std::string& path, uint32_t* headerLength,
                       bool forChange) {
    // The lambda captures by reference, which holds because loadOrReport calls it before
    // returning.
    return loadOrReport(path, headerLength, [&](ImageFileStart* start) {
        return openImageFile(volume, path, start, forChange);
    });
}

bool mountOrReport(FatVolume& volume, const std::string& path) {
    Result mounted = volume.mount();
    if (mounted) return true;
    reportError("The directories of the image " + path +
                " cannot be read: " + failureText(mounted) + ".");
    return false;
}

void reportDamage(const std::string& damage) {
    std::fflush(stdout);
    std::string sentence = damage;
    // Only an ASCII small letter is raised, by the fixed distance of 32: 'd' (100) becomes 'D'
    // (68). A text starting with a digit, a capital or a UTF-8 byte stays as it is.
    if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') sentence[0] -= 'a' - 'A';
    reportError(sentence + ".");
}

int reportUnreadDirectories(const std::vector<DamagedDirectory>& damaged, bool longNames) {
    std::vector<std::string> damage;
    for (const DamagedDirectory& directory : damaged)
        damage.push_back(damageText(directory, longNames));
    return reportUnreadDirectories(damage);
}

int reportUnreadDirectories(const std::vector<std::string>& damage, bool toldAlready) {
    if (damage.empty()) return 0;
    // With toldAlready the single texts are skipped, but the counting line and the exit status
    // still follow.
    if (!toldAlready)
        for (const std::string& text : damage)
            reportDamage(text);
    std::fflush(stdout);
    reportError(damage.size() == 1
                    ? std::string("1 directory could not be read.")
                    : std::to_string(damage.size()) + " directories could not be read.");
    return exitSomeDirectoriesUnread;
}

void reportFatCopiesDiffer(FatVolume& volume, const std::string& path) {
    const FatVolume::FatCopies& copies = volume.fatCopies();
    // Silent only when no entry differs and the copies are readable. If entries differ, their
    // count is what gets reported, even when readable is false too.
    if (copies.differingEntries == 0 && copies.readable) return;
    std::fflush(stdout);
    if (copies.differingEntries)
        reportError("The FAT copies of the image " + path + " differ in " +
                    std::to_string(copies.differingEntries) +
                    (copies.differingEntries == 1 ? " entry; copy " : " entries; copy ") +
                    std::to_string(copies.copyUsed) + " is used.");
    else
        reportError("A FAT copy of the image " + path + " can't be read; copy " +
                    std::to_string(copies.copyUsed) + " is used.");
}

// The last argument 0 leaves a TZ already set by the user in force.
void keepLocalTimeZone() { setenv("TZ", ":/etc/localtime", 0); }

bool readAnswerLine(std::string& line) {
    // Through stdio, not iostreams: the tool then starts without their set-up.
    char* text = nullptr;
    size_t capacity = 0;
    // End of input is sticky in stdio: without clearing it, one Ctrl-D at a terminal could make
    // every later question fail without waiting for an answer.
    clearerr(stdin);
    ssize_t got = getline(&text, &capacity, stdin);
    if (got >= 0) line.assign(text, size_t(got));
    // getline may allocate the buffer even when it fails, so it is freed before the result is
    // tested. On failure the caller's line is left unchanged.
    std::free(text);
    if (got < 0) return false;
    // A last line without a newline is still a full answer, so the newline is removed only if
    // present.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!isatty(STDIN_FILENO)) std::fprintf(stderr, "%s\n", line.c_str());
    return true;
}

MessageAnswer askYesNoOnTerminal(const std::string& text) {
    std::fprintf(stderr, "%s? [y/N] ", text.c_str());
    std::fflush(stderr);
    std::string line;
    if (!readAnswerLine(line)) return MessageAnswer::No;
    // Only the first character counts, so "yes" is Yes, while an empty line or " y" is No.
    return (!line.empty() && (line[0] == 'y' || line[0] == 'Y')) ? MessageAnswer::Yes
                                                                 : MessageAnswer::No;
}

namespace {

// The row is stored with each name because the rows used are not consecutive: 360K is row 5 and
// 720K is row 8. A name added here must also go into capacityNames, which is a separate string.
const struct {
    const char* name;
    uint32_t row;
} capacities[] = {{"160K", 0},  {"180K", 1},  {"320K", 4},   {"360K", 5},  {"720K", 8},
                  {"820K", 10}, {"1.2M", 11}, {"1.44M", 13}, {"1.72M", 19}};

} // namespace

const char* const capacityNames = "160K 180K 320K 360K 720K 820K 1.2M 1.44M 1.72M";

// The whole name must match: "1.44m" sets row to 13, while "1.44" returns false and leaves row
// untouched.
bool capacityRowOf(const std::string& capacity, uint32_t& row) {
    for (const auto& c : capacities)
        if (strcasecmp(capacity.c_str(), c.name) == 0) {
            row = c.row;
            return true;
        }
    return false;
}

std::string hostDisplayName(const char* displayName) {
    return imageTextToDisplay(displayName, std::strlen(displayName));
}

bool changeToImageDirectory(FatVolume& volume, const std::string& imagePath,
                            const std::string& directory, bool longNames) {
    if (!volume.goToRoot()) return mountOrReport(volume, imagePath);
    size_t start = 0;
    // Takes one part per pass. For "\docs\old" (9 characters) the parts are "", "docs" and "old";
    // start goes 0, 1, 6, then 10, which ends the loop.
    while (start <= directory.size()) {
        size_t end = directory.find_first_of("\\/", start);
        // Without this, npos + 1 would wrap to 0 and the walk would start again from the
        // beginning.
        if (end == std::string::npos) end = directory.size();
        std::string part = directory.substr(start, end - start);
        start = end + 1;
        // Leading, doubled and trailing separators give empty parts, which stay in the current
        // directory just as "." does.
        if (part.empty() || part == ".") continue;

        bool found = false;
        // Lists the directory entered so far, so each part is looked up inside the one before it.
        // A failure part-way leaves the volume in the last directory entered.
        for (const FileEntry& entry : volume.fileList(sortNone, longNames)) {
            bool named =
                strcasecmp(hostDisplayName(entry.displayName).c_str(), part.c_str()) == 0 ||
                (longNames && strcasecmp(entry.givenName.c_str(), part.c_str()) == 0);
            // Tested before entering, so that a damaged directory is reported with its damage and
            // not as missing.
            if (entry.isDirectory && named && !entry.damage.empty()) {
                std::string shown =
                    longNames ? entry.givenName : hostDisplayName(entry.displayName);
                reportError("The directory " + shown + " of the image " + imagePath +
                            " can't be read: " + entry.damage + ".");
                return false;
            }
            // A plain file of the same name is passed over and the search goes on.
            if (entry.isDirectory && named) {
                found = volume.enterDirectory(entry.nodeIndex);
                break;
            }
        }
        // Also reached when enterDirectory refuses the match; the message names the whole path
        // asked for, not the part that failed.
        if (!found) {
            reportError("The image " + imagePath + " has no directory " + directory + ".");
            return false;
        }
    }
    return true;
}
