// SPDX-License-Identifier: GPL-3.0-or-later
// extract: files of an image copied out into a folder of the host.

#include "cli/argument_reader.h"
#include "cli/cli_common.h"

#include "image/directory_tree.h"
#include "image/extract.h"
#include "image/file_image.h"
#include "image/pattern_match.h"
#include "image/user_questions.h"
#include "platform/host_file.h"
#include "resources/string_table.h"
#include "shell/settings.h"

#include <cstdio>
#include <fnmatch.h>
#include <string>
#include <vector>

namespace {

// These ids tie the code to the string table: showMessage sorts messages by id and keptPath loads
// the 1024 format again, so a message renumbered in the table must be renumbered here.
constexpr uint32_t messageReplaceExisting = 1024;
constexpr uint32_t messageExtractedNumbered = 1150;
constexpr uint32_t messageExtractedNumberedAcross = 1153;

// Answers the core's questions on the terminal, or from -y / -n; error messages go to
// standard error and are counted.
class TerminalQuestions : public UserQuestions {
  public:
    enum class Answer { Ask, Yes, No };
    explicit TerminalQuestions(Answer given) : given(given) {}

    // The order of the tests matters. The two numbered-name notices come first so that they are
    // not counted, and messages without a yes/no choice come next, so neither -y nor -n can hide
    // an error. What is left is a real question, answered from the preset or from the terminal.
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
        // The preset answers every yes/no question, whatever its id, so with -y or -n standard
        // input is not read here.
        if (given != Answer::Ask)
            return given == Answer::Yes ? MessageAnswer::Yes : MessageAnswer::No;
        // The prompt goes to standard error, so it stays visible when standard output is
        // redirected. It ends without a newline, hence the flush before the wait for input.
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
            // The count makes runExtract return 1 even when everything else was extracted. A typed
            // "n" does not count.
            ++errors;
            return MessageAnswer::No;
        }
        // The first character alone decides: "yes" and "Y" replace the file, while an empty line,
        // " y" or anything else keeps it.
        return (!line.empty() && (line[0] == 'y' || line[0] == 'Y')) ? MessageAnswer::Yes
                                                                     : MessageAnswer::No;
    }

    Answer given;
    int errors = 0;

  private:
    // The path that question 1024 names.
    static std::string keptPath(const std::string& question) {
        // The path is recovered by cutting off the fixed text that follows "%s" in the format. If
        // the format were "%s exists", the tail would be " exists" (7 characters), and the 12
        // characters of "A.TXT exists" would leave "A.TXT". Text before "%s" would not be removed.
        std::string format = loadString(messageReplaceExisting);
        std::string after = format.substr(format.find("%s") + 2);
        // The length is compared first because the sizes are unsigned: a question shorter than the
        // tail would wrap the subtraction. A question that does not end in the tail is returned
        // whole, so the message still names the file.
        if (question.size() < after.size() ||
            question.compare(question.size() - after.size(), after.size(), after) != 0)
            return question;
        return question.substr(0, question.size() - after.size());
    }
};

// Declared ahead because the two refer to each other: extractCommand holds a pointer to
// runExtract, and runExtract passes extractCommand to reportUsage.
int runExtract(const std::vector<std::string>& arguments);

const CliCommand extractCommand = {
    "extract",
    "[-m none|flat|create] [-d FOLDER] [-y|-n] [--dir DIR] [--long-names] IMAGE [PATTERN...]",
    "copy files out of an image into FOLDER (default: the current folder), those the "
    "patterns name; an existing file is replaced only after a yes; two files of one name "
    "get ~1, ~2... before the extension",
    runExtract,
    false,
    "options:\n"
    "  -m none        leave subdirectories out (the default, or METHEXTR's)\n"
    "  -m flat        put the files of subdirectories into FOLDER itself\n"
    "  -m create      make a folder for each subdirectory, as the image has them\n"
    "  -d FOLDER      where the files go (default: the current folder)\n"
    "  -y, -n         replace every existing file, or keep them all (default: ask)\n"
    "  --dir DIR      the directory of the image to take them from (default: root)\n"
    "  --long-names   host names from the long names; patterns match those too\n"
    "\n"
    "patterns: as DOS's DIR takes them, in either case: one without a dot means\n"
    "NAME.* (so * is every file), *. the files without an extension, ? any one\n"
    "character; none given is every file. A pattern that matches nothing is named\n"
    "and fails.\n"
    "\n"
    "exit status:\n"
    "  0 done   1 failed, or a pattern matched nothing   2 wrong arguments\n"
    "  6 some directories can't be read (the rest is extracted)\n"};
// Constructed during static initialization. It must stay below extractCommand, since objects of
// one source file are initialized in the order they are defined.
const CliCommandRegistration registerExtract(extractCommand);

// The match is exact and case-sensitive. On false, method keeps the value it had, and the caller
// reports the bad word.
bool parseMethod(const std::string& text, ExtractMethod& method) {
    if (text == "none")
        method = ExtractMethod::NONE;
    else if (text == "flat")
        method = ExtractMethod::FLAT;
    else if (text == "create")
        method = ExtractMethod::CREATE;
    else
        return false;
    return true;
}

// The files at every level below a directory of the tree.
uint32_t filesBelow(const DirNode& directory) {
    uint32_t files = 0;
    for (const DirNode& node : directory.children) {
        if (isDotNode(node) || isDotDotNode(node) || (node.attributes & 0x08)) continue;
        files += node.isDirectory ? filesBelow(node) : 1;
    }
    return files;
}

// Under -m none the directories asked for are left out: the last line says what they
// hold and how to have it.
void tellLeftOut(FatVolume& image, const std::vector<FileEntry>& wanted) {
    uint32_t directories = 0, files = 0;
    for (const FileEntry& entry : wanted) {
        if (!entry.isDirectory) continue;
        ++directories;
        // nodeIndex is a position in the directory the tree currently stands in, so the tree must
        // still be where it was when the entries were listed.
        files += filesBelow(image.tree().current()[entry.nodeIndex]);
    }
    if (directories == 0) return;
    std::string held =
        std::to_string(directories) + (directories == 1 ? " subdirectory" : " subdirectories");
    // Standard output may be buffered; flushing it first keeps this notice below the earlier
    // output when both streams go to one place.
    std::fflush(stdout);
    if (files == 0)
        std::fprintf(stderr,
                     "quorvane-cli: %s holding no file %s left out (-m none): -m create makes "
                     "%s.\n",
                     held.c_str(), directories == 1 ? "was" : "were",
                     directories == 1 ? "it" : "them");
    else
        std::fprintf(stderr,
                     "quorvane-cli: %u %s in %s %s left out (-m none): -m create or -m flat "
                     "extracts %s too.\n",
                     files, files == 1 ? "file" : "files", held.c_str(),
                     files == 1 ? "was" : "were", files == 1 ? "it" : "them");
}

int runExtract(const std::vector<std::string>& arguments) {
    keepLocalTimeZone();
    // A settings file that can't be used is told; the defaults take its place.
    if (Result read = readSettings(); !read)
        reportError("The settings are not used: " + failureText(read) + ".");
    // Copied after readSettings so that a stored method is the default, which a later -m
    // overrides.
    ExtractMethod method = settings.extractMethod;
    std::string folder = ".";
    std::string directory;
    TerminalQuestions::Answer answer = TerminalQuestions::Answer::Ask;
    bool longNames = false;
    std::vector<std::string> positional;
    ArgumentReader reader(arguments);
    // Each option overwrites its variable, so the last one wins: "-y -n" keeps existing files.
    // Mistakes are collected in the reader and reported once after the loop.
    while (reader.next()) {
        std::string value;
        if (reader.flag(longNamesOption)) {
            longNames = true;
        } else if (reader.option("-m", value)) {
            if (!parseMethod(value, method)) reader.notOneOf(value, "method", "none flat create");
        } else if (reader.option("-d", value)) {
            folder = value;
        } else if (reader.option("--dir", value)) {
            directory = value;
        } else if (reader.flag("-y")) {
            answer = TerminalQuestions::Answer::Yes;
        } else if (reader.flag("-n")) {
            answer = TerminalQuestions::Answer::No;
        } else if (reader.isOption()) {
            reader.unknownOption();
        } else {
            positional.push_back(reader.word());
        }
    }
    // Passing the list's own size as the limit allows any number of patterns after IMAGE. The
    // check on failed() must come before positional[0] is read.
    reader.expectArguments(positional, {"IMAGE"}, positional.size());
    if (reader.failed()) return reportUsage(extractCommand, reader.problem());
    const std::string& imagePath = positional[0];
    std::vector<std::string> patterns(positional.begin() + 1, positional.end());
    // Remembered before the default is added: an empty directory must not fail because "*.*",
    // which the user did not type, matched nothing.
    bool patternsGiven = !patterns.empty();
    if (!patternsGiven) patterns.push_back("*.*");
    if (!hostDirectoryExists(folder))
        return reportError("The folder " + folder + " does not exist.");
    ExtractOptions options{folder, method, longNames};

    FileImage image;
    if (!openImageOrReport(image, imagePath) || !mountOrReport(image, imagePath)) return 1;
    if (!directory.empty() && !changeToImageDirectory(image, imagePath, directory, longNames))
        return 1;

    // Lists the one directory the image now stands in, so --dir has to be applied first. Deeper
    // levels are left to extractEntries and the method.
    std::vector<FileEntry> entries = image.fileList(sortNone, longNames);
    TerminalQuestions questions(answer);
    std::vector<bool> matched(patterns.size(), false);
    std::vector<FileEntry> wantedEntries;
    for (const FileEntry& entry : entries) {
        // ".." leads back up and is never extracted, so it matches nothing either.
        if (entry.isDirectory && entry.name[0] == '.' && entry.name[1] == '.') continue;
        bool wanted = false;
        // The loop does not stop at the first match, because each pattern needs its own mark. With
        // "*.TXT" and "README.*", README.TXT marks both and is still added once.
        for (size_t i = 0; i < patterns.size(); ++i) {
            bool longMatch = longNames && fnmatch(patterns[i].c_str(), entry.givenName.c_str(),
                                                  FNM_CASEFOLD | FNM_PERIOD) == 0;
            if (!longMatch && !matchDirPattern(patterns[i], entry.name, entry.ext)) continue;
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
    if (options.method == ExtractMethod::NONE) tellLeftOut(image, wantedEntries);
    // A failure outranks unreadable directories: 1 if a message was counted or a pattern missed,
    // otherwise the value from reportUnreadDirectories, or 0 under -m none.
    return questions.errors || missing ? 1 : unread;
}

} // namespace
