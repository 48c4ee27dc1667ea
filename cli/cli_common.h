// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame every quorvane-cli command plugs into: a command registers itself with a
// static CliCommandRegistration in its own file, and main() dispatches by name.

#include "image/user_questions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <string>
#include <vector>

class FatVolume;
class FileImage;
struct DamagedDirectory;

struct CliCommand {
    const char* name;
    const char* usage;   // arguments after the name, e.g. "[-R] IMAGE [DIR]"
    const char* summary; // one line for the help text
    int (*run)(const std::vector<std::string>& arguments); // exit status
    // The command prints its own, longer --help (its options and exit statuses).
    bool printsOwnHelp = false;
    // Lines that --help prints after the summary (its options), when there are any.
    const char* details = nullptr;
};

struct CliCommandRegistration {
    explicit CliCommandRegistration(const CliCommand& command);
};

const std::vector<CliCommand>& registeredCommands();

// Prints "quorvane-cli: " and the sentence to standard error; returns exit status 1.
int reportError(const std::string& sentence);
// Prints the command's usage and summary, as --help shows them.
void printCommandHelp(const CliCommand& command, FILE* out);
// For a command that prints its own help: when --help or -h stands before any "--",
// prints the usage, the summary and details on standard output and returns true.
bool printedOwnHelp(const CliCommand& command, const std::vector<std::string>& arguments,
                    const char* details);
// Prints what is wrong with the arguments ("unknown option --frobnicate"), then the
// command's usage, to standard error; returns exit status 2.
int reportUsage(const CliCommand& command, const std::string& problem);
// Loads an image file into the volume, reporting a missing file, a file that is no
// image, or an image whose FAT cannot be read. Returns false after reporting. The file
// is opened and read once; headerLength, when given, gets the length of the header
// found before the boot sector.
bool loadImageOrReport(FatVolume& volume, const std::string& path,
                       uint32_t* headerLength = nullptr);
// The same with the volume reading the file as it is used, so that the image is never
// held whole (a command that changes it keeps only the blocks it changes, and opens it
// forChange: locked until it is written back).
bool openImageOrReport(FileImage& volume, const std::string& path, uint32_t* headerLength = nullptr,
                       bool forChange = false);
// Mounts the directory tree, reporting when the directories cannot be read.
bool mountOrReport(FatVolume& volume, const std::string& path);
// The exit status of ls and extract when some directories of the image could not be read
// and everything else was done.
constexpr int exitSomeDirectoriesUnread = 6;
// Tells one damaged directory (its damageText) on standard error, after what standard
// output holds so far.
void reportDamage(const std::string& damage);
// Reports the damaged directories (each by reportDamage unless toldAlready, then a last
// line counting them) and returns exitSomeDirectoriesUnread; 0 when there are none.
int reportUnreadDirectories(const std::vector<std::string>& damage, bool toldAlready = false);
// The same for directories of the tree, by given names with longNames.
int reportUnreadDirectories(const std::vector<DamagedDirectory>& damaged, bool longNames);
// Says once, on standard error, when the image's FAT copies disagree.
void reportFatCopiesDiffer(FatVolume& volume, const std::string& path);
// Goes to a directory of the image given as "\docs\old" or "/docs/old" (any case), by
// short names, or with longNames by long names too; reports and returns false when it
// does not exist.
bool changeToImageDirectory(FatVolume& volume, const std::string& imagePath,
                            const std::string& directory, bool longNames = false);
// Every DOS date conversion asks the C library for local time, which without TZ looks
// at /etc/localtime again each time. Naming that same file once keeps its answer for the
// run and saves a system call per file.
void keepLocalTimeZone();
// The option that shows, extracts and creates long names.
constexpr const char* longNamesOption = "--long-names";
// One line read from standard input, false at its end (or when an interrupt cut it).
// Answers piped in by a script are echoed, so that the log reads like a session.
bool readAnswerLine(std::string& line);
// Asks "text? [y/N]" on standard error; y or Y answers Yes, anything else (and the end
// of input) No.
MessageAnswer askYesNoOnTerminal(const std::string& text);
// A FileEntry-style display name (image bytes) as UTF-8 for the terminal.
std::string hostDisplayName(const char* displayName);

// The capacities new -f and read --layout take ("1.44M", in either case), and the row of
// the new-image table each stands for; capacityNames lists them for a refusal.
bool capacityRowOf(const std::string& capacity, uint32_t& row);
extern const char* const capacityNames;
