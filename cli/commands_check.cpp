// SPDX-License-Identifier: GPL-3.0-or-later
// check: what is wrong in an image, found without changing it.

#include "cli/argument_reader.h"
#include "cli/cli_common.h"

#include "image/file_image.h"
#include "image/volume_check.h"
#include "platform/display_text.h"

#include <cstdio>

namespace {

// Checks each image named on the command line, prints its findings to standard output and turns
// the results into an exit status. runCheck sorts the words and rejects a bad command line before
// any image is opened, then passes the paths one by one to checkOne. The bool that checkOne
// returns is all that reaches the exit status, so damage and an unreadable image both end as 1.
int runCheck(const std::vector<std::string>& arguments);

const CliCommand checkCommand = {
    "check", "IMAGE...", "report what is wrong in each image, changing nothing", runCheck, true};
const char* const checkHelp =
    "One line per finding: the image, what the fault touches (a file, a directory, a\n"
    "FAT copy, clusters), what is wrong, and its kind in brackets: lost-clusters,\n"
    "cross-linked, chain-too-long, chain-too-short, chain-into-free, chain-into-bad,\n"
    "chain-out-of-range, chain-loop, fat-copies-differ, media-byte-mismatch,\n"
    "entry-past-end, bad-name, duplicate-name, bad-date, directory-damaged,\n"
    "directory-loop, bad-dot-entry, bad-directory-size. Then the count of findings.\n"
    "\n"
    "exit status:\n"
    "  0 no damage found   1 damage found, or an image can't be read\n"
    "  2 wrong arguments\n";
// Static objects of one file are built in the order they are defined, so checkCommand has to stay
// above this.
const CliCommandRegistration registerCheck(checkCommand);

// Prints one line per finding, "IMAGE: SUBJECT: DETAIL [kind]", then the count; true
// when the image was clean.
bool checkOne(const std::string& path) {
    FileImage image;
    if (!openImageOrReport(image, path)) return false;
    VolumeCheck check;
    // A check that could not be carried out is reported as an error and prints no count, so it
    // can't pass for "no damage found".
    if (Result checked = checkVolume(image, check); !checked) {
        reportError("The image " + path + " cannot be checked: " + failureText(checked) + ".");
        return false;
    }
    std::string shown = safeDisplayText(path);
    std::string out;
    for (const Finding& finding : check.findings)
        out += shown + ": " + findingText(finding) + " [" + findingKindName(finding.kind) + "]\n";
    size_t count = check.findings.size();
    if (count == 0)
        out += shown + ": no damage found\n";
    else
        out += shown + ": " + std::to_string(count) + (count == 1 ? " finding\n" : " findings\n");
    std::fwrite(out.data(), 1, out.size(), stdout);
    return count == 0;
}

int runCheck(const std::vector<std::string>& arguments) {
    if (printedOwnHelp(checkCommand, arguments, checkHelp)) return 0;
    std::vector<std::string> paths;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        if (reader.isOption())
            reader.unknownOption();
        else
            paths.push_back(reader.word());
    }
    // The count passed is the list's own size, so it grows with the number of images named.
    reader.expectArguments(paths, {"IMAGE"}, paths.size());
    if (reader.failed()) return reportUsage(checkCommand, reader.problem());
    bool clean = true;
    for (const std::string& path : paths) {
        bool ok = checkOne(path);
        // Flushed per image, so that buffered findings don't come out after error messages about a
        // later image.
        std::fflush(stdout);
        // checkOne has already run here, so a bad image doesn't keep later ones from being
        // checked: clean, damaged, clean gives 1.
        clean = clean && ok;
    }
    return clean ? 0 : 1;
}

} // namespace
