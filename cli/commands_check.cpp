// check: what is wrong in an image, found without changing it.

#include "cli/cli_common.h"

#include "image/file_image.h"
#include "image/volume_check.h"
#include "platform/display_text.h"

#include <cstdio>

namespace {

int runCheck(const std::vector<std::string>& arguments);

const CliCommand checkCommand = {
    "check", "IMAGE...",
    "report what is wrong in each image without changing it: lost and cross-linked clusters, "
    "chains that do not fit their files, FAT copies that differ, damaged directories, names "
    "and dates (exit status 0: no damage found, 1: damage found or an image can't be read)",
    runCheck};
const CliCommandRegistration registerCheck(checkCommand);

// Prints one line per finding, "IMAGE: SUBJECT: DETAIL [kind]", then the count; true
// when the image was clean.
bool checkOne(const std::string& path) {
    FileImage image;
    if (!openImageOrReport(image, path)) return false;
    VolumeCheck check;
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
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (const std::string& a : arguments) {
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return reportUsage(checkCommand);
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) return reportUsage(checkCommand);
    bool clean = true;
    for (const std::string& path : paths) {
        bool ok = checkOne(path);
        std::fflush(stdout);
        clean = clean && ok;
    }
    return clean ? 0 : 1;
}

} // namespace
