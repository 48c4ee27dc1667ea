// extract, inject, mkdir, label, new and convert: the image as a file system. The
// commands read the image from its file as they use it, and those that change it keep
// only the blocks they change in memory. Every command that changes an image holds it
// locked, writes it back atomically with every byte it did not change kept (a header, a
// tail past the volume), and only when the whole command succeeded; on any failure the
// image file is left as it was.

#include "cli/cli_common.h"

#include "image/directory_create.h"
#include "image/extract.h"
#include "image/file_image.h"
#include "image/image_file.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "image/pattern_match.h"
#include "image/user_questions.h"
#include "image/volume_label.h"
#include "platform/code_page.h"
#include "platform/host_file.h"
#include "resources/string_table.h"
#include "shell/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t messageCannotInject = 1018;
constexpr uint32_t messageCannotCreateDirectory = 1019;
constexpr uint32_t messageCannotChangeLabel = 1021;
constexpr uint32_t messageReplaceExisting = 1024;
constexpr uint32_t messageExtractedNumbered = 1150;
constexpr uint32_t messageExtractedNumberedAcross = 1153;

// Answers the core's questions on the terminal, or from -y / -n; error messages go to
// standard error and are counted.
class TerminalQuestions : public UserQuestions {
  public:
    enum class Answer { Ask, Yes, No };
    explicit TerminalQuestions(Answer given) : given(given) {}

    MessageAnswer showMessage(uint32_t id, const std::string& text,
                              MessageButtons buttons) override {
        // A file put under a numbered name was still extracted: told, not a failure.
        if (id == messageExtractedNumbered || id == messageExtractedNumberedAcross) {
            std::fprintf(stderr, "quorvane-cli: %s\n", text.c_str());
            return MessageAnswer::Ok;
        }
        if (buttons != MessageButtons::YesNo) {
            reportError(text);
            ++errors;
            return MessageAnswer::Ok;
        }
        if (given != Answer::Ask)
            return given == Answer::Yes ? MessageAnswer::Yes : MessageAnswer::No;
        std::fprintf(stderr, "%s? [y/N] ", text.c_str());
        std::fflush(stderr);
        std::string line;
        if (!readAnswerLine(line)) {
            // No one to answer (no terminal, input at its end): the file stays as it is,
            // and the run does not pass for complete.
            std::fprintf(stderr, "\n");
            if (id == messageReplaceExisting)
                reportError(keptPath(text) + " is kept: no answer to the question (-y replaces "
                                             "existing files, -n keeps them).");
            ++errors;
            return MessageAnswer::No;
        }
        return (!line.empty() && (line[0] == 'y' || line[0] == 'Y')) ? MessageAnswer::Yes
                                                                     : MessageAnswer::No;
    }

    Answer given;
    int errors = 0;

  private:
    // The path that question 1024 names.
    static std::string keptPath(const std::string& question) {
        std::string format = loadString(messageReplaceExisting);
        std::string after = format.substr(format.find("%s") + 2);
        if (question.size() < after.size() ||
            question.compare(question.size() - after.size(), after.size(), after) != 0)
            return question;
        return question.substr(0, question.size() - after.size());
    }
};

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

// Every DOS date conversion asks the C library for local time, which without TZ looks
// at /etc/localtime again each time. Naming that same file once keeps its answer for the
// run and saves a system call per file.
void keepLocalTimeZone() { setenv("TZ", ":/etc/localtime", 0); }

bool anythingAt(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

int runExtract(const std::vector<std::string>& arguments);
int runInject(const std::vector<std::string>& arguments);
int runMakeDirectory(const std::vector<std::string>& arguments);
int runLabel(const std::vector<std::string>& arguments);
int runNew(const std::vector<std::string>& arguments);
int runConvert(const std::vector<std::string>& arguments);

const CliCommand extractCommand = {
    "extract",
    "[-m none|flat|create] [-d FOLDER] [-y|-n] [--dir DIR] [--long-names] IMAGE [PATTERN...]",
    "copy files out of an image into FOLDER (default: the current folder); an existing "
    "file is replaced only after a yes: -y / -n answer the question for every file (-n "
    "keeps them all); two files of one name get ~1, ~2... before the extension; "
    "--long-names: under their long names (patterns match those too); exit status 6 when some "
    "directories can't be "
    "read (the rest is extracted)",
    runExtract};
const CliCommand injectCommand = {"inject", "[--dir DIR] [--long-names] IMAGE FILE...",
                                  "copy host files into a directory of an image (--long-names: "
                                  "keep names that are no 8.3 names as long names)",
                                  runInject};
const CliCommand makeDirectoryCommand = {"mkdir", "[--long-names] IMAGE DIR",
                                         "create a directory in an image (--long-names: of a "
                                         "long name)",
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
const CliCommandRegistration registerExtract(extractCommand);
const CliCommandRegistration registerInject(injectCommand);
const CliCommandRegistration registerMakeDirectory(makeDirectoryCommand);
const CliCommandRegistration registerLabel(labelCommand);
const CliCommandRegistration registerNew(newCommand);
const CliCommandRegistration registerConvert(convertCommand);

int runExtract(const std::vector<std::string>& arguments) {
    keepLocalTimeZone();
    // A settings file that can't be used is told; the defaults take its place.
    if (Result read = readSettings(); !read)
        reportError("The settings are not used: " + failureText(read) + ".");
    ExtractMethod method = settings.extractMethod;
    std::string folder = ".";
    std::string directory;
    TerminalQuestions::Answer answer = TerminalQuestions::Answer::Ask;
    bool longNames = false;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        bool hasValue = i + 1 < arguments.size();
        if (a == longNamesOption) {
            longNames = true;
        } else if (a == "-m" && hasValue) {
            const std::string& value = arguments[++i];
            if (value == "none")
                method = ExtractMethod::NONE;
            else if (value == "flat")
                method = ExtractMethod::FLAT;
            else if (value == "create")
                method = ExtractMethod::CREATE;
            else
                return reportUsage(extractCommand);
        } else if (a == "-d" && hasValue) {
            folder = arguments[++i];
        } else if (a == "--dir" && hasValue) {
            directory = arguments[++i];
        } else if (a == "-y") {
            answer = TerminalQuestions::Answer::Yes;
        } else if (a == "-n") {
            answer = TerminalQuestions::Answer::No;
        } else if (a.size() > 1 && a[0] == '-') {
            return reportUsage(extractCommand);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty()) return reportUsage(extractCommand);
    const std::string& imagePath = positional[0];
    std::vector<std::string> patterns(positional.begin() + 1, positional.end());
    bool patternsGiven = !patterns.empty();
    if (!patternsGiven) patterns.push_back("*.*");
    if (!hostDirectoryExists(folder))
        return reportError("The folder " + folder + " does not exist.");
    ExtractOptions options{folder, method, longNames};

    FileImage image;
    if (!openImageOrReport(image, imagePath) || !mountOrReport(image, imagePath)) return 1;
    if (!directory.empty() && !changeToImageDirectory(image, imagePath, directory, longNames))
        return 1;

    std::vector<FileEntry> entries = image.fileList(sortNone, longNames);
    TerminalQuestions questions(answer);
    std::vector<bool> matched(patterns.size(), false);
    std::vector<FileEntry> wantedEntries;
    for (const FileEntry& entry : entries) {
        // ".." leads back up and is never extracted, so it matches nothing either.
        if (entry.isDirectory && entry.name[0] == '.' && entry.name[1] == '.') continue;
        bool wanted = false;
        for (size_t i = 0; i < patterns.size(); ++i) {
            bool longMatch = longNames && fnmatch(patterns[i].c_str(), entry.givenName.c_str(),
                                                  FNM_CASEFOLD | FNM_PERIOD) == 0;
            if (!longMatch && !matchPattern(patterns[i], entry.name, entry.ext)) continue;
            wanted = true;
            matched[i] = true;
        }
        if (wanted) wantedEntries.push_back(entry);
    }
    extractEntries(image, questions, wantedEntries, options);
    // The directories of the extraction that could not be read are told and counted.
    int unread = options.method == ExtractMethod::NONE
                     ? 0
                     : reportUnreadDirectories(image.tree().damagedAmong(wantedEntries), longNames);
    // A name asked for by the user that the image does not hold is a failure too.
    int missing = 0;
    for (size_t i = 0; patternsGiven && i < patterns.size(); ++i) {
        if (matched[i]) continue;
        reportError("The image " + imagePath + " has no file matching " + patterns[i] + ".");
        ++missing;
    }
    return questions.errors || missing ? 1 : unread;
}

int runInject(const std::vector<std::string>& arguments) {
    keepLocalTimeZone();
    std::string directory;
    bool longNames = false;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == longNamesOption && positional.empty())
            longNames = true;
        else if (arguments[i] == "--dir" && i + 1 < arguments.size())
            directory = arguments[++i];
        else if (arguments[i].size() > 1 && arguments[i][0] == '-' && positional.empty())
            return reportUsage(injectCommand);
        else
            positional.push_back(arguments[i]);
    }
    if (positional.size() < 2) return reportUsage(injectCommand);
    const std::string& imagePath = positional[0];

    FileImage image;
    if (!openImageOrReport(image, imagePath, nullptr, true) || !mountOrReport(image, imagePath))
        return 1;
    if (!directory.empty() && !changeToImageDirectory(image, imagePath, directory, longNames))
        return 1;
    bool failed = false;
    for (size_t i = 1; i < positional.size(); ++i) {
        const std::string& file = positional[i];
        Result injected = injectFile(image, file, longNames);
        if (injected) continue;
        failed = true;
        if (!anythingAt(file))
            reportError("The file " + file + " does not exist.");
        else
            reportError(formatString(messageCannotInject, file) + ": " + failureText(injected));
    }
    if (failed)
        return reportError("Nothing was injected; the image " + imagePath + " is unchanged.");
    return saveChangeOrReport(image, imagePath) ? 0 : 1;
}

int runMakeDirectory(const std::vector<std::string>& given) {
    std::vector<std::string> arguments = given;
    bool longNames = !arguments.empty() && arguments[0] == longNamesOption;
    if (longNames) arguments.erase(arguments.begin());
    if (arguments.size() != 2) return reportUsage(makeDirectoryCommand);
    const std::string& imagePath = arguments[0];
    std::string path = arguments[1];
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    size_t cut = path.find_last_of("/\\");
    std::string parent = cut == std::string::npos ? "" : path.substr(0, cut);
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);

    FileImage image;
    if (!openImageOrReport(image, imagePath, nullptr, true) || !mountOrReport(image, imagePath))
        return 1;
    if (!parent.empty() && !changeToImageDirectory(image, imagePath, parent, longNames)) return 1;
    Result made = name.empty() ? Result(Failure::badName, "no name given")
                               : makeDirectory(image, name, longNames);
    if (!made)
        return reportError(formatString(messageCannotCreateDirectory, path) + ": " +
                           failureText(made));
    return saveChangeOrReport(image, imagePath) ? 0 : 1;
}

int runLabel(const std::vector<std::string>& arguments) {
    // "--" lets a label start with a dash: label IMAGE -- -X-
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (const std::string& a : arguments) {
        if (!optionsEnded && a == "--")
            optionsEnded = true;
        else
            positional.push_back(a);
    }
    if (positional.empty() || positional.size() > 2) return reportUsage(labelCommand);
    const std::string& imagePath = positional[0];
    std::string text = positional.size() == 2 ? positional[1] : std::string();
    // The label's own rule is checked before the image is even read.
    char stored[11];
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
    static const struct {
        const char* name;
        uint32_t row;
    } capacities[] = {{"160K", 0},  {"180K", 1},  {"320K", 4},   {"360K", 5},  {"720K", 8},
                      {"820K", 10}, {"1.2M", 11}, {"1.44M", 13}, {"1.72M", 19}};
    uint32_t row = defaultFormatRow;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-f" && i + 1 < arguments.size()) {
            const std::string& value = arguments[++i];
            bool known = false;
            for (const auto& capacity : capacities) {
                if (strcasecmp(value.c_str(), capacity.name) == 0) {
                    row = capacity.row;
                    known = true;
                }
            }
            if (!known) return reportUsage(newCommand);
        } else if (arguments[i].size() > 1 && arguments[i][0] == '-') {
            return reportUsage(newCommand); // "-f" without a value, "--help": no file named so
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 1) return reportUsage(newCommand);
    const std::string& imagePath = positional[0];
    if (anythingAt(imagePath))
        return reportError("The file " + imagePath + " already exists; it is left as it is.");

    MemoryImage image;
    if (!newImage(image, row)) return reportError("The new image cannot be made: no memory.");
    return saveOrReport(image, imagePath, 0) ? 0 : 1;
}

int runConvert(const std::vector<std::string>& arguments) {
    uint32_t truncate = 0;
    std::vector<std::string> positional;
    for (const std::string& a : arguments) {
        if (a == "--truncate")
            truncate = 1;
        else if (a.size() > 1 && a[0] == '-')
            return reportUsage(convertCommand); // a mistyped option
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) return reportUsage(convertCommand);
    FileImage image;
    if (!openImageOrReport(image, positional[0])) return 1;
    return saveOrReport(image, positional[1], truncate) ? 0 : 1;
}

} // namespace
