// SPDX-License-Identifier: GPL-3.0-or-later
// inject, mkdir, label, new and convert: the image as a file system. The
// commands read the image from its file as they use it, and those that change it keep
// only the blocks they change in memory. Every command that changes an image holds it
// locked, writes it back atomically with every byte it did not change kept (a header, a
// tail past the volume), and only when the whole command succeeded; on any failure the
// image file is left as it was.

#include "cli/argument_reader.h"
#include "cli/cli_common.h"

#include "image/directory_create.h"
#include "image/file_image.h"
#include "image/image_file.h"
#include "image/inject.h"
#include "image/long_name.h"
#include "image/memory_image.h"
#include "image/name_change.h"
#include "image/new_image.h"
#include "image/on_disk.h"
#include "image/short_name.h"
#include "image/volume_label.h"
#include "platform/code_page.h"
#include "platform/display_text.h"
#include "platform/host_file.h"
#include "resources/string_table.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

// String table ids for the opening words of the failure messages; the reason from failureText is
// appended after a colon.
constexpr uint32_t messageCannotInject = 1018;
constexpr uint32_t messageCannotCreateDirectory = 1019;
constexpr uint32_t messageCannotChangeLabel = 1021;

// "The label can't be changed", and why.
int reportLabelFailure(const Result& result) {
    return reportError(std::string(loadString(messageCannotChangeLabel)) + ": " +
                       failureText(result) + ".");
}

// A new file (new, convert): never written through a link at its name.
bool saveOrReport(FatVolume& image, const std::string& path, uint32_t truncate) {
    Result saved = writeImageFile(image, path, truncate, newFileWriteOptions());
    if (saved) return true;
    reportError("The image " + path + " cannot be written (" + failureText(saved) +
                "); the file is unchanged.");
    return false;
}

// An image opened for a change, written back in place of its file with every byte the
// change did not touch kept. Other names of the file (hard links) keep the old content:
// said before the save.
bool saveChangeOrReport(FileImage& image, const std::string& path) {
    struct stat info;
    // st_nlink includes the name given, so 2 means one other name and 4 is told as "3 other
    // names". If stat fails, no notice appears and the save is still tried.
    if (::stat(path.c_str(), &info) == 0 && info.st_nlink == 2)
        std::fprintf(stderr,
                     "quorvane-cli: The image %s has another name (a hard link), which keeps the "
                     "old content.\n",
                     path.c_str());
    else if (::stat(path.c_str(), &info) == 0 && info.st_nlink > 2)
        std::fprintf(stderr,
                     "quorvane-cli: The image %s has %u other names (hard links), which keep the "
                     "old content.\n",
                     path.c_str(), unsigned(info.st_nlink - 1));
    Result saved = writeChangedImageFile(image);
    if (saved) return true;
    reportError("The image " + path + " cannot be written (" + failureText(saved) +
                "); the file is unchanged.");
    return false;
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as something
// there. That makes new refuse such a name, and keeps inject from saying that the link itself does
// not exist.
bool anythingAt(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The command tables below need these addresses, while the functions need the tables for
// reportUsage, so the declarations come first.
int runInject(const std::vector<std::string>& arguments);
int runMakeDirectory(const std::vector<std::string>& arguments);
int runLabel(const std::vector<std::string>& arguments);
int runNew(const std::vector<std::string>& arguments);
int runConvert(const std::vector<std::string>& arguments);

const CliCommand injectCommand = {"inject", "[--dir DIR] [--long-names] IMAGE FILE...",
                                  "copy host files into a directory of an image, each name that "
                                  "had to change told as \"new <- old\" (--long-names: keep "
                                  "names that are no 8.3 names as long names)",
                                  runInject};
const CliCommand makeDirectoryCommand = {"mkdir", "[--long-names] IMAGE DIR",
                                         "create a directory in an image (--long-names: of a "
                                         "long name); a name with a character no name may "
                                         "hold, or one DOS keeps for a device, is refused",
                                         runMakeDirectory};
const CliCommand labelCommand = {
    "label", "IMAGE [--] [TEXT]",
    "set the volume label, stored in capitals (no text removes it; -- before a text that "
    "starts with a dash)",
    runLabel};
const CliCommand newCommand = {
    "new", "[-f 160K|180K|320K|360K|720K|820K|1.2M|1.44M|1.72M] IMAGE",
    "create a blank image (default 1.44M); an existing file is never replaced", runNew};
const CliCommand convertCommand = {"convert", "[--truncate] IN OUT",
                                   "load an image (any header) and save it whole or truncated",
                                   runConvert};
// These objects are constructed during static initialization and must stay below the tables they
// refer to, since initialization follows the order of definition within a source file.
const CliCommandRegistration registerInject(injectCommand);
const CliCommandRegistration registerMakeDirectory(makeDirectoryCommand);
const CliCommandRegistration registerLabel(labelCommand);
const CliCommandRegistration registerNew(newCommand);
const CliCommandRegistration registerConvert(convertCommand);

// All or nothing: files are added to the image in memory, and the one save happens after every
// file has succeeded. A single bad file among ten leaves the image file untouched.
int runInject(const std::vector<std::string>& arguments) {
    keepLocalTimeZone();
    std::string directory;
    bool longNames = false;
    std::vector<std::string> positional;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        std::string value;
        if (reader.flag(longNamesOption))
            longNames = true;
        else if (reader.option("--dir", value))
            directory = value;
        else if (reader.isOption())
            reader.unknownOption();
        else
            positional.push_back(reader.word());
    }
    // Both IMAGE and at least one FILE are required, and the list's own size as the limit lets any
    // number of files follow.
    reader.expectArguments(positional, {"IMAGE", "FILE"}, positional.size());
    if (reader.failed()) return reportUsage(injectCommand, reader.problem());
    const std::string& imagePath = positional[0];

    FileImage image;
    // The last argument is true in inject, mkdir and label, which write back to the file they
    // open; convert leaves it off because it only reads its input.
    if (!openImageOrReport(image, imagePath, nullptr, true) || !mountOrReport(image, imagePath))
        return 1;
    // Must come before the injection is set up: Injection is given no directory, just the image,
    // so the files go where the image stands.
    if (!directory.empty() && !changeToImageDirectory(image, imagePath, directory, longNames))
        return 1;
    bool failed = false;
    // The names that changed on the way in, told once the image holds the files.
    std::string changes;
    Injection injection(image, longNames);
    // Starts at 1 because positional[0] is the image.
    for (size_t i = 1; i < positional.size(); ++i) {
        const std::string& file = positional[i];
        EntryName chosen;
        Result injected = injection.add(file, &chosen);
        if (injected) {
            // An empty text means that the name went in unchanged, and nothing is noted for it.
            if (std::string change = nameChangeText(file, chosen, longNames); !change.empty())
                changes += change + "\n";
            continue;
        }
        // The loop goes on after a failure so that one run reports every bad file, though nothing
        // will be saved any more.
        failed = true;
        // Looked at only after add has failed, to choose the clearer message; a file that exists
        // gets the reason from the result.
        if (!anythingAt(file))
            reportError("The file " + file + " does not exist.");
        else
            reportError(formatString(messageCannotInject, file) + ": " + failureText(injected));
    }
    if (failed)
        return reportError("Nothing was injected; the image " + imagePath + " is unchanged.");
    if (!saveChangeOrReport(image, imagePath)) return 1;
    // Printed after the save, so standard output does not list renamed files for an image that
    // could not be written.
    std::fputs(changes.c_str(), stdout);
    return 0;
}

int runMakeDirectory(const std::vector<std::string>& arguments) {
    bool longNames = false;
    std::vector<std::string> positional;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        if (reader.flag(longNamesOption))
            longNames = true;
        else if (reader.isOption())
            reader.unknownOption();
        else
            positional.push_back(reader.word());
    }
    reader.expectArguments(positional, {"IMAGE", "DIR"}, 2);
    if (reader.failed()) return reportUsage(makeDirectoryCommand, reader.problem());
    const std::string& imagePath = positional[0];
    std::string path = positional[1];
    // Trailing separators are dropped so that "docs/old/" names old and not an empty name. One
    // character is kept, so "/" alone survives the loop and is refused below for having no name.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    // Either slash separates. "docs\old" gives parent "docs" and name "old"; "old" has no parent;
    // "/old" is cut at 0, which leaves the parent empty, so the image stays in the directory it
    // has after mounting.
    size_t cut = path.find_last_of("/\\");
    std::string parent = cut == std::string::npos ? "" : path.substr(0, cut);
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);

    FileImage image;
    if (!openImageOrReport(image, imagePath, nullptr, true) || !mountOrReport(image, imagePath))
        return 1;
    if (!parent.empty() && !changeToImageDirectory(image, imagePath, parent, longNames)) return 1;
    EntryName chosen;
    // An empty name becomes a failure here without calling makeDirectory, so it takes the same
    // error path as a name that is refused there.
    Result made = name.empty() ? Result(Failure::badName, "no name given")
                               : makeDirectory(image, name, longNames, &chosen);
    if (!made)
        return reportError(formatString(messageCannotCreateDirectory, path) + ": " +
                           failureText(made));
    // The directory exists only in memory until this succeeds; the changed name is therefore told
    // afterwards.
    if (!saveChangeOrReport(image, imagePath)) return 1;
    // A name cut to 8.3 (projects.2024 is projects.202) is told as inject tells it.
    if (std::string change = nameChangeText(name, chosen, longNames); !change.empty())
        std::printf("%s\n", change.c_str());
    return 0;
}

int runLabel(const std::vector<std::string>& arguments) {
    // "--" lets a label start with a dash: label IMAGE -- -X-
    std::vector<std::string> positional;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        if (reader.isOption())
            reader.unknownOption();
        else
            positional.push_back(reader.word());
    }
    // IMAGE is required and two words are the most accepted, so a label containing spaces must
    // reach the program as one quoted argument.
    reader.expectArguments(positional, {"IMAGE"}, 2);
    if (reader.failed()) return reportUsage(labelCommand, reader.problem());
    const std::string& imagePath = positional[0];
    // A missing text and an explicitly empty one both become the empty string, which is the
    // request to remove the label.
    std::string text = positional.size() == 2 ? positional[1] : std::string();
    // The label's own rule is checked before the image is even read.
    char stored[11];
    // Serves as a check only: the 11 bytes, the size of a FAT label, are not used afterwards, and
    // setLabel is given the text itself. A bad label is thus refused without opening or locking
    // the image.
    Result valid = labelFromText(text, stored);
    if (!valid) return reportLabelFailure(valid);

    FileImage image;
    if (!openImageOrReport(image, imagePath, nullptr, true) || !mountOrReport(image, imagePath))
        return 1;
    Result result = setLabel(image, text);
    if (!result) return reportLabelFailure(result);
    return saveChangeOrReport(image, imagePath) ? 0 : 1;
}

int runNew(const std::vector<std::string>& arguments) {
    // Starts as the default format, so without -f the call to newImage needs no special case. A
    // capacity that is not recognized is recorded as a problem, and the command ends before row is
    // used.
    uint32_t row = defaultFormatRow;
    std::vector<std::string> positional;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        std::string value;
        if (reader.option("-f", value)) {
            if (!capacityRowOf(value, row)) reader.notOneOf(value, "capacity", capacityNames);
        } else if (reader.isOption()) {
            reader.unknownOption();
        } else {
            positional.push_back(reader.word());
        }
    }
    reader.expectArguments(positional, {"IMAGE"}, 1);
    if (reader.failed()) return reportUsage(newCommand, reader.problem());
    const std::string& imagePath = positional[0];
    // Checked before the image is built. Because anythingAt uses lstat, directories and dangling
    // links at this name are refused as well as files.
    if (anythingAt(imagePath))
        return reportError("The file " + imagePath + " already exists; it is left as it is.");

    MemoryImage image;
    if (!newImage(image, row)) return reportError("The new image cannot be made: no memory.");
    // The 0 asks for no truncation, so the blank image is written at its full size.
    return saveOrReport(image, imagePath, 0) ? 0 : 1;
}

// The input is opened but not mounted, unlike in the commands that work with files and
// directories, so this function does not itself require a readable file system.
int runConvert(const std::vector<std::string>& arguments) {
    // Kept as a number because writeImageFile takes it as one: 0 saves the image whole, 1
    // truncated.
    uint32_t truncate = 0;
    std::vector<std::string> positional;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        if (reader.flag("--truncate"))
            truncate = 1;
        else if (reader.isOption())
            reader.unknownOption();
        else
            positional.push_back(reader.word());
    }
    reader.expectArguments(positional, {"IN", "OUT"}, 2);
    if (reader.failed()) return reportUsage(convertCommand, reader.problem());
    FileImage image;
    // A failed open ends the command before anything is done with OUT.
    if (!openImageOrReport(image, positional[0])) return 1;
    return saveOrReport(image, positional[1], truncate) ? 0 : 1;
}

} // namespace
