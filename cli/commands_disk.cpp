// read, write, format-write, compare and drives: the floppy drives from the terminal.

#include "cli/cli_common.h"

#include "floppy/disk_transfer.h"
#include "floppy/floppy_device.h"
#include "floppy/read_record.h"
#include "floppy/sector_map.h"
#include "image/damage_names.h"
#include "image/image_checksums.h"
#include "image/image_file.h"
#include "image/memory_image.h"
#include "platform/host_file.h"
#include "platform/version.h"
#include "shell/settings.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int runRead(const std::vector<std::string>& arguments);
int runWrite(const std::vector<std::string>& arguments);
int runFormatWrite(const std::vector<std::string>& arguments);
int runCompare(const std::vector<std::string>& arguments);
int runDrives(const std::vector<std::string>& arguments);

const CliCommand readCommand = {
    "read",
    "[--drive a|b|DEVICE] [--all-tracks|--used-tracks] [--answer abort|retry|ignore] "
    "[--no-salvage] [--no-record] [--resume MAP] [--long-names] OUT",
    "read the whole floppy into the image file OUT, with a record of the read (OUT.log) and "
    "a sector map (OUT.map); --resume MAP reads again only the sectors MAP does not mark read",
    runRead, true};
const CliCommand writeCommand = {
    "write",
    "[--drive a|b|DEVICE] [--all-tracks|--used-tracks] [--verify|--no-verify] "
    "[--answer abort|retry|ignore] [--yes|--no] IMAGE",
    "write the image to a floppy of its layout; a disk whose first sector cannot be read is "
    "formatted first, a disk of another layout (or formatted without a file system) is "
    "refused: use format-write for it",
    runWrite, true};
const CliCommand formatWriteCommand = {
    "format-write",
    "[--drive a|b|DEVICE] [--all-tracks|--used-tracks] [--verify|--no-verify] "
    "[--answer abort|retry|ignore] [--yes|--no] IMAGE",
    "format every track of the floppy and write the image to it", runFormatWrite, true};
const CliCommand compareCommand = {
    "compare",
    "[--drive a|b|DEVICE] [--all-tracks|--used-tracks] [--answer abort|retry|ignore] "
    "[--long-names] IMAGE",
    "compare the floppy with the image, track by track", runCompare, true};
const CliCommand drivesCommand = {"drives", "", "list drives A: and B: with their type and device",
                                  runDrives, true};

// What the options of the transfers mean, and the exit statuses, for --help.
const char* const transferHelp =
    "options:\n"
    "  --drive a|b|DEVICE   drive A: (default) or B:, or any floppy device for this run\n"
    "  --all-tracks, --used-tracks\n"
    "                       move every track, or only those holding allocated data\n"
    "                       (default: the preferences)\n"
    "  --verify, --no-verify  read every track back after writing it, or only the\n"
    "                       tracks in use on cylinders 0 and 1\n"
    "  --answer abort|retry|ignore  the answer to every disk error (default: ask on\n"
    "                       standard input; its end answers abort)\n"
    "  --yes, --no          the answer to \"The disk isn't empty\" (default: ask)\n"
    "  --long-names         name what damaged sectors hold by long names (read, compare)\n";
const char* const exitStatusHelp =
    "exit status:\n"
    "  0 done   1 failed   2 wrong arguments\n"
    "  3 the disk is write-protected   4 there is no disk in the drive\n"
    "  5 the disk is not formatted or not of this layout\n";

// The exit status that tells a script why a transfer failed.
int exitStatusOf(const Result& cause) {
    switch (cause.failure) {
    case Failure::writeProtected:
        return 3;
    case Failure::noDisk:
        return 4;
    case Failure::notFormatted:
        return 5;
    default:
        return 1;
    }
}

// True (after printing the help on standard output) when the arguments ask for it.
bool printedHelp(const CliCommand& command, const std::vector<std::string>& arguments,
                 const char* details) {
    for (const std::string& a : arguments) {
        if (a != "--help" && a != "-h") continue;
        std::printf("usage: quorvane-cli %s %s\n%s.\n\n%s", command.name, command.usage,
                    command.summary, details);
        return true;
    }
    return false;
}

// "Message\nThe cause." on one line for the terminal: "Message (the cause)".
std::string withCauseInline(const std::string& text) {
    size_t newline = text.find('\n');
    if (newline == std::string::npos) return text;
    std::string cause = text.substr(newline + 1);
    if (!cause.empty() && cause.back() == '.') cause.pop_back();
    if (!cause.empty() && cause[0] >= 'A' && cause[0] <= 'Z') cause[0] = char(cause[0] - 'A' + 'a');
    return text.substr(0, newline) + " (" + cause + ")";
}
const CliCommandRegistration registerRead(readCommand);
const CliCommandRegistration registerWrite(writeCommand);
const CliCommandRegistration registerFormatWrite(formatWriteCommand);
const CliCommandRegistration registerCompare(compareCommand);
const CliCommandRegistration registerDrives(drivesCommand);

// What the command line said about a transfer.
struct TransferOptions {
    uint8_t drive = 0;
    int usedTracksOnly = -1; // -1: the settings decide
    int verify = -1;
    MessageAnswer diskAnswer = MessageAnswer::Ok; // Ok: ask
    MessageAnswer yesNoAnswer = MessageAnswer::Ok;
    std::string file;
    bool longNames = false; // damage named by the names given
};

bool parseAnswer(const std::string& text, MessageAnswer& answer) {
    if (text == "abort")
        answer = MessageAnswer::Abort;
    else if (text == "retry")
        answer = MessageAnswer::Retry;
    else if (text == "ignore")
        answer = MessageAnswer::Ignore;
    else
        return false;
    return true;
}

// False for anything the command does not take.
bool parseTransferOptions(const std::vector<std::string>& arguments, bool takesVerify,
                          bool takesYesNo, TransferOptions& options) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        bool hasValue = i + 1 < arguments.size();
        if (a == "--drive" && hasValue) {
            std::string drive = arguments[++i];
            if (drive == "a" || drive == "A" || drive == "a:" || drive == "A:") {
                options.drive = 0;
            } else if (drive == "b" || drive == "B" || drive == "b:" || drive == "B:") {
                options.drive = 1;
            } else {
                // Any other device stands in for drive A: during this run.
                options.drive = 0;
                settings.driveDevice[0] = drive;
            }
        } else if (a == "--all-tracks" || a == "--used-tracks") {
            options.usedTracksOnly = a == "--used-tracks";
        } else if (takesVerify && (a == "--verify" || a == "--no-verify")) {
            options.verify = a == "--verify";
        } else if (a == "--answer" && hasValue) {
            if (!parseAnswer(arguments[++i], options.diskAnswer)) return false;
        } else if (a == longNamesOption) {
            options.longNames = true;
        } else if (takesYesNo && (a == "--yes" || a == "--no")) {
            options.yesNoAnswer = a == "--yes" ? MessageAnswer::Yes : MessageAnswer::No;
        } else if (!a.empty() && a[0] != '-' && options.file.empty()) {
            options.file = a;
        } else {
            return false;
        }
    }
    return !options.file.empty();
}

// Shows the transfer on the terminal: a progress line when standard error is one, the
// questions with the answers given by flags, read from standard input otherwise (a
// script can pipe them in; the end of input answers Abort, and No).
class TerminalTransfer : public TransferObserver {
  public:
    explicit TerminalTransfer(const TransferOptions& options)
        : options(options), showsProgress(isatty(STDERR_FILENO)) {}

    // Told by the line that ends the command, with its cause.
    void refuseLayout(const Result& cause) override { lastCause = cause; }

    MessageAnswer showMessage(uint32_t stringId, const std::string& text,
                              MessageButtons buttons) override {
        endProgressLine();
        if (buttons != MessageButtons::YesNo) {
            reportError(withCauseInline(text));
            if (stringId == 1037) {
                ++refusals;
                lastCause = Result(Failure::notFormatted);
            }
            if (stringId == 0) lastCause = Result(Failure::diskNotFat);
            return MessageAnswer::Ok;
        }
        if (options.yesNoAnswer != MessageAnswer::Ok) {
            std::fprintf(stderr, "%s? %s\n", text.c_str(),
                         options.yesNoAnswer == MessageAnswer::Yes ? "yes" : "no");
            return options.yesNoAnswer;
        }
        return askYesNoOnTerminal(text);
    }

    MessageAnswer askDiskError(uint32_t cylinder, uint32_t head, uint8_t code,
                               const Result& cause) override {
        endProgressLine();
        std::string text = withCauseInline(diskErrorText(cylinder, head, code, cause));
        retriesOfTrack = (cylinder == lastCylinder && head == lastHead) ? retriesOfTrack + 1 : 0;
        lastCylinder = cylinder;
        lastHead = head;
        if (code == 7 && retriesOfTrack == 0) ++differences; // a track, however often asked
        MessageAnswer answer = options.diskAnswer;
        if (stopRequested) {
            // An interrupt came while the step ran: it stops the transfer, whatever the
            // flag would have answered.
            answer = MessageAnswer::Abort;
            std::fprintf(stderr, "%s: abort\n", text.c_str());
        } else if (answer == MessageAnswer::Retry && retriesOfTrack >= scriptedRetries) {
            // A script that says retry must not spin forever on a sector that never reads.
            answer = MessageAnswer::Abort;
            std::fprintf(stderr, "%s: abort (after %u retries)\n", text.c_str(), scriptedRetries);
        } else if (answer != MessageAnswer::Ok) {
            std::fprintf(stderr, "%s: %s\n", text.c_str(), answerName(answer));
        } else {
            answer = MessageAnswer::Abort;
            for (;;) {
                std::fprintf(stderr, "%s: Abort, Retry, Ignore? ", text.c_str());
                std::fflush(stderr);
                std::string line;
                if (!readAnswerLine(line)) {
                    std::fprintf(stderr, "abort\n");
                    break;
                }
                char first = line.empty() ? 0 : char(line[0] | 0x20);
                if (first == 'a' || first == 'r' || first == 'i') {
                    answer = first == 'a'   ? MessageAnswer::Abort
                             : first == 'r' ? MessageAnswer::Retry
                                            : MessageAnswer::Ignore;
                    break;
                }
            }
        }
        if (answer == MessageAnswer::Ignore) ++ignored;
        // Only the step that stopped the transfer says why it failed.
        lastCause = answer == MessageAnswer::Abort ? cause : Result();
        return answer;
    }

    void openProgress(const std::string& text, uint32_t) override { caption = text; }
    void setProgressLine(uint32_t lineId, const std::string& text) override {
        if (lineId == progressLineFormatting) formatting = text;
        if (lineId == progressLineTransfer) transfer = text;
        if (lineId == progressLineVerify) verifying = text;
    }
    void showTrack(uint32_t c, uint32_t h) override {
        cylinder = c;
        head = h;
    }
    void showProgress(uint32_t percent, char letter) override {
        if (letter) driveLetter = letter;
        // The opening 0 % comes before the dialog's lines are set; tracks follow at once.
        if (!showsProgress || letter) return;
        std::string steps;
        for (const std::string* step : {&formatting, &transfer, &verifying})
            if (!step->empty()) steps += (steps.empty() ? "" : ", ") + *step;
        std::fprintf(stderr, "\r%s drive %c: %3u %% (cylinder %u, head %u)   ", steps.c_str(),
                     driveLetter, percent, cylinder, head);
        std::fflush(stderr);
        lineOpen = true;
    }
    void closeProgress() override { endProgressLine(); }
    void pumpEvents() override {}

    int ignored = 0;
    int differences = 0;
    int refusals = 0;
    Result lastCause; // of the question answered Abort, or of the refusal

  private:
    // How often --answer retry retries the steps of one track before it gives up.
    static constexpr uint32_t scriptedRetries = 10;

    static const char* answerName(MessageAnswer answer) {
        return answer == MessageAnswer::Retry    ? "retry"
               : answer == MessageAnswer::Ignore ? "ignore"
                                                 : "abort";
    }
    void endProgressLine() {
        if (lineOpen) std::fprintf(stderr, "\n");
        lineOpen = false;
    }

    const TransferOptions& options;
    bool showsProgress;
    bool lineOpen = false;
    std::string caption, formatting, transfer, verifying;
    char driveLetter = 'A';
    uint32_t cylinder = 0, head = 0;
    uint32_t lastCylinder = UINT32_MAX, lastHead = UINT32_MAX; // of the last question
    uint32_t retriesOfTrack = 0;
};

// Ctrl-C stops a transfer the way the progress dialog's Cancel does.
class InterruptStopsTransfer {
  public:
    InterruptStopsTransfer() {
        struct sigaction action {};
        action.sa_handler = [](int) { stopRequested = 1; };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // an interrupted prompt returns, answering Abort
        sigaction(SIGINT, &action, &previous);
    }
    ~InterruptStopsTransfer() { sigaction(SIGINT, &previous, nullptr); }

  private:
    struct sigaction previous {};
};

// The device of a drive: the settings' DEVICEA or DEVICEB (which --drive replaces for
// the run).
TransferDrive transferDrive(uint8_t drive) {
    return {drive, drive < 2 ? settings.driveDevice[drive] : std::string()};
}

// What the drive's driver says of it and its disk, else its device.
std::string deviceDescription(const std::string& device) {
    DriveHandle handle = openFloppyDriver(device, driveAccessQuery);
    std::string described = handle ? handle->description() : std::string();
    return described.empty() ? device : described;
}

std::string driveName(uint8_t drive) {
    return std::string(1, char('A' + drive)) + ": (" +
           deviceDescription(transferDrive(drive).device) + ")";
}

// Reports a drive that is not there at all, before a transfer tries it.
bool driveOrReport(uint8_t drive) {
    if (openFloppyDriver(transferDrive(drive).device, driveAccessQuery)) return true;
    reportError("drive " + driveName(drive) + " cannot be opened");
    return false;
}

// The final line of a transfer that failed, with its cause; the status tells the cause.
int reportFailure(const std::string& sentence, const Result& cause) {
    if (cause) return reportError(sentence);
    reportError(sentence + ": " + failureText(cause));
    return exitStatusOf(cause);
}

// "cylinder 30, head 1, sectors 2-4" for a run of sectors within one track.
std::string sectorRunName(const BootSector& layout, uint32_t first, uint32_t last) {
    uint32_t spt = layout.sectorsPerTrack, heads = layout.heads;
    if (spt == 0 || heads == 0)
        return "sectors " + std::to_string(first) + "-" + std::to_string(last) + " of the disk";
    uint32_t track = first / spt;
    std::string text = "cylinder " + std::to_string(track / heads) + ", head " +
                       std::to_string(track % heads) + ", sector";
    uint32_t s1 = first % spt + 1, s2 = last % spt + 1;
    return text + (s1 == s2 ? " " + std::to_string(s1)
                            : "s " + std::to_string(s1) + "-" + std::to_string(s2));
}

// One line per run of damaged sectors within a track: where it is and what it holds.
std::vector<std::string> damageLines(FatVolume& image, std::vector<uint32_t> sectors,
                                     bool longNames) {
    std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    DamageNames names(image, longNames);
    const BootSector& layout = image.geometry().boot;
    uint32_t spt = layout.sectorsPerTrack ? layout.sectorsPerTrack : 1;
    std::vector<std::string> lines;
    for (size_t i = 0; i < sectors.size();) {
        size_t j = i;
        while (j + 1 < sectors.size() && sectors[j + 1] == sectors[j] + 1 &&
               sectors[j + 1] / spt == sectors[i] / spt)
            ++j;
        std::string held;
        for (const std::string& name :
             names.namesOf(sectors[i] * 512, (sectors[j] - sectors[i] + 1) * 512))
            held += (held.empty() ? "" : ", ") + name;
        lines.push_back(sectorRunName(layout, sectors[i], sectors[j]) + ": " + held);
        i = j + 1;
    }
    return lines;
}

std::vector<uint32_t> badSectorsOf(const SectorMap& map) {
    std::vector<uint32_t> bad;
    for (uint32_t s = 0; s < map.sectorCount(); ++s)
        if (map.state(s) == SectorState::bad) bad.push_back(s);
    return bad;
}

// The image file as it is, without looking for a boot sector: a resumed image may not
// have a readable one yet.
bool loadRawImage(FatVolume& image, const std::string& path) {
    HostFileReader file(path);
    if (!file.isOpen()) return false;
    std::vector<uint8_t> block(64 * 1024);
    uint32_t position = 0;
    for (;;) {
        ssize_t got = file.read(block.data(), block.size());
        if (got < 0) return false;
        if (got == 0) break;
        if (!image.writeBytes(position, uint32_t(got), block.data())) return false;
        position += uint32_t(got);
    }
    image.markPresent();
    return true;
}

void printChecksums(const Checksums& sums, const std::string& file) {
    std::printf("sha256: %s  %s\nmd5:    %s  %s\ncrc32:  %s  %s\n", sums.sha256.c_str(),
                file.c_str(), sums.md5.c_str(), file.c_str(), sums.crc32.c_str(), file.c_str());
}

// Writes the map and the log beside the image (the log of a resumed read follows the
// earlier ones). False after reporting a file that can't be written.
bool writeRecordFiles(const ReadRecord& record, ReadRecordDetails details,
                      const std::string& mapPath, const std::string& logPath, bool appendLog,
                      bool finished) {
    bool ok = true;
    if (!mapPath.empty()) {
        std::vector<std::string> comments = {"Sector map of " + details.image + ", written by " +
                                                 details.program,
                                             "Time: " + recordTime(), "Drive: " + record.drive};
        if (Result written = writeMapfile(mapPath, record.map.mapfileText(comments, finished));
            !written) {
            reportError("cannot write the sector map: " + failureText(written));
            ok = false;
            details.mapFile.clear();
        }
    }
    std::string text;
    if (appendLog) {
        HostFileReader old(logPath);
        char chunk[4096];
        for (ssize_t got; old.isOpen() && (got = old.read(chunk, sizeof chunk)) > 0;)
            text.append(chunk, size_t(got));
        if (!text.empty()) text += "\n";
    }
    text += readRecordText(record, details);
    if (Result written = writeTextFile(logPath, text); !written) {
        reportError("cannot write the read record: " + failureText(written));
        ok = false;
    }
    return ok;
}

// Takes "--resume MAP", "--no-salvage" and "--no-record" out of the arguments.
struct ReadExtras {
    std::string resumeMap;
    bool salvage = true;
    bool record = true;
};
bool takeReadExtras(std::vector<std::string>& arguments, ReadExtras& extras) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--resume") {
            if (i + 1 >= arguments.size()) return false;
            extras.resumeMap = arguments[++i];
        } else if (a == "--no-salvage") {
            extras.salvage = false;
        } else if (a == "--no-record") {
            extras.record = false;
        } else {
            rest.push_back(a);
        }
    }
    arguments = rest;
    return true;
}

int runResume(const TransferOptions& options, const ReadExtras& extras) {
    const std::string& out = options.file;
    ReadRecord record;
    if (Result loaded = readMapfile(extras.resumeMap, record.map); !loaded)
        return reportError("cannot use the sector map " + extras.resumeMap + ": " +
                           failureText(loaded));
    MemoryImage image;
    if (!loadRawImage(image, out)) return reportError("cannot read the image file " + out);
    record.drive = driveName(options.drive);
    ReadRecordDetails details{"quorvane-cli " QUORVANE_VERSION, recordTime(), out,
                              extras.record ? extras.resumeMap : std::string(),
                              "again, only the sectors the map does not mark read"};
    uint32_t toRead = uint32_t(record.map.sectorsToRead().size());
    TerminalTransfer terminal(options);
    Result resumed;
    {
        InterruptStopsTransfer interrupt;
        resumed = resumeRead(image, terminal, transferDrive(options.drive), record);
    }
    bool ranOrStopped = resumed || resumed.failure == Failure::cancelled;
    if (!ranOrStopped) return reportFailure("the image " + out + " was not completed", resumed);
    if (Result saved = writeImageFile(image, out, 0, newFileWriteOptions()); !saved)
        return reportError("cannot write the image file " + out + ": " + failureText(saved));
    std::optional<Checksums> sums = imageChecksums(image);
    uint32_t stillBad = uint32_t(record.map.sectorsToRead().size());
    for (const std::string& line : damageLines(image, badSectorsOf(record.map), options.longNames))
        record.note("unreadable: " + line);
    details.outcome = std::to_string(toRead - stillBad) + " of " + std::to_string(toRead) +
                      " sectors read" + (resumed ? "" : "; stopped before the end") +
                      (stillBad ? "" : "; the image is complete");
    details.hasChecksums = sums.has_value();
    if (sums) details.checksums = *sums;
    bool recorded = !extras.record || writeRecordFiles(record, details, extras.resumeMap,
                                                       out + ".log", true, bool(resumed));
    if (sums) printChecksums(*sums, out);
    for (const std::string& line : damageLines(image, badSectorsOf(record.map), options.longNames))
        std::fprintf(stderr, "unreadable: %s\n", line.c_str());
    if (!resumed) return reportFailure("the resumed read was stopped; saved as " + out, resumed);
    if (stillBad)
        return reportError(std::to_string(stillBad) +
                           (stillBad == 1 ? " sector is" : " sectors are") +
                           " still unreadable; saved as " + out);
    return recorded ? 0 : 1;
}

int runRead(const std::vector<std::string>& givenArguments) {
    if (printedHelp(readCommand, givenArguments,
                    "options:\n"
                    "  --drive a|b|DEVICE   drive A: (default) or B:, or any floppy device\n"
                    "  --all-tracks, --used-tracks\n"
                    "                       read every track, or fill those without allocated\n"
                    "                       data with 0xF6 (default: the preferences)\n"
                    "  --answer abort|retry|ignore  the answer to every disk error\n"
                    "  --no-salvage         a track whose error is ignored is kept as the\n"
                    "                       failed read left it (default: it is read sector by\n"
                    "                       sector, and unreadable sectors are filled with\n"
                    "                       \"QUORVANE: UNREADABLE SECTOR! \")\n"
                    "  --no-record          write no OUT.log (the record of the read) and no\n"
                    "                       OUT.map (the sector map)\n"
                    "  --resume MAP         read again only the sectors the sector map MAP does\n"
                    "                       not mark read, into the image OUT made before;\n"
                    "                       MAP and OUT.log are brought up to date\n")) {
        std::printf("%s", exitStatusHelp);
        return 0;
    }
    readSettings();
    std::vector<std::string> arguments = givenArguments;
    ReadExtras extras;
    TransferOptions options;
    if (!takeReadExtras(arguments, extras) ||
        !parseTransferOptions(arguments, false, false, options))
        return reportUsage(readCommand);
    if (!driveOrReport(options.drive)) return 1;
    if (!extras.resumeMap.empty()) return runResume(options, extras);
    bool usedOnly =
        options.usedTracksOnly < 0 ? settings.ignoreUnusedOnRead : options.usedTracksOnly == 1;
    MemoryImage image;
    TerminalTransfer terminal(options);
    ReadRecord record;
    record.drive = driveName(options.drive);
    ReadRecordDetails details{
        "quorvane-cli " QUORVANE_VERSION, recordTime(), options.file, options.file + ".map",
        usedOnly ? "the tracks in use (the others filled with 0xF6)" : "every track"};
    ReadDiskOptions readOptions{usedOnly ? readUsedTracks : readAllTracks, extras.salvage, &record};
    bool read;
    {
        InterruptStopsTransfer interrupt;
        read = readDisk(image, terminal, transferDrive(options.drive), readOptions);
    }
    if (!read) {
        if (extras.record) {
            details.image.clear();
            details.mapFile.clear();
            details.outcome = "the disk was not read; no image was written";
            writeRecordFiles(record, details, "", options.file + ".log", false, false);
        }
        return reportFailure("the disk in drive " + driveName(options.drive) + " was not read",
                             terminal.lastCause);
    }
    if (Result saved = writeImageFile(image, options.file, 0, newFileWriteOptions()); !saved)
        return reportError("cannot write the image file " + options.file + ": " +
                           failureText(saved));
    std::optional<Checksums> sums = imageChecksums(image);
    std::vector<std::string> damage =
        damageLines(image, badSectorsOf(record.map), options.longNames);
    for (const std::string& line : damage)
        record.note("unreadable: " + line);
    bool recorded = true;
    if (extras.record) {
        details.outcome = terminal.ignored ? "read, with " + std::to_string(terminal.ignored) +
                                                 " ignored disk errors"
                                           : "read whole";
        details.hasChecksums = sums.has_value();
        if (sums) details.checksums = *sums;
        recorded =
            writeRecordFiles(record, details, details.mapFile, options.file + ".log", false, true);
    }
    if (sums) printChecksums(*sums, options.file);
    for (const std::string& line : damage)
        std::fprintf(stderr, "unreadable: %s\n", line.c_str());
    if (terminal.ignored)
        return reportError("read with " + std::to_string(terminal.ignored) +
                           " ignored disk errors; saved as " + options.file);
    return recorded ? 0 : 1;
}

int runTransfer(const CliCommand& command, const std::vector<std::string>& arguments,
                uint32_t format, bool writes) {
    if (printedHelp(
            command, arguments,
            writes ? transferHelp
                   : "options:\n"
                     "  --drive a|b|DEVICE   drive A: (default) or B:, or any floppy device\n"
                     "  --all-tracks, --used-tracks\n"
                     "                       compare every track, or only those in use\n"
                     "  --answer abort|retry|ignore  the answer to every difference or error\n")) {
        std::printf("%s", exitStatusHelp);
        return 0;
    }
    readSettings();
    TransferOptions options;
    if (!parseTransferOptions(arguments, writes, writes, options)) return reportUsage(command);
    MemoryImage image;
    if (!loadImageOrReport(image, options.file)) return 1;
    if (!driveOrReport(options.drive)) return 1;

    uint32_t writeMode = writeNothing;
    uint32_t verifyMode;
    if (writes) {
        bool usedOnly =
            options.usedTracksOnly < 0 ? settings.ignoreUnusedOnWrite : options.usedTracksOnly == 1;
        bool verify = options.verify < 0 ? settings.verifyWrite : options.verify == 1;
        writeMode = usedOnly ? writeUsedTracks : writeAllTracks;
        verifyMode = verify ? verifyAllTracks : verifyFirstCylinders;
    } else {
        bool usedOnly =
            options.usedTracksOnly < 0 ? settings.ignoreUnusedOnRead : options.usedTracksOnly == 1;
        verifyMode = usedOnly ? verifyUsedTracks : verifyAllTracks;
    }
    TerminalTransfer terminal(options);
    std::vector<uint32_t> damaged;
    WriteDiskOptions writeOptions{format, writeMode, verifyMode, settings.checkDiskBeforeWrite,
                                  writes ? nullptr : &damaged};
    bool done;
    {
        InterruptStopsTransfer interrupt;
        done = writeDisk(image, terminal, transferDrive(options.drive), writeOptions);
    }
    std::string drive = driveName(options.drive);
    if (!writes) {
        // What the differing or unreadable sectors hold, as the image has them.
        for (const std::string& line : damageLines(image, damaged, options.longNames))
            std::fprintf(stderr, "damaged: %s\n", line.c_str());
        if (terminal.differences)
            return reportError("the disk in drive " + drive + " differs from " + options.file +
                               " (" + std::to_string(terminal.differences) + " differing tracks)");
        if (!done)
            return reportFailure("the compare with drive " + drive + " did not finish",
                                 terminal.lastCause);
        // A track that could not be read was not compared at all.
        if (terminal.ignored)
            return reportError("the compare ignored " + std::to_string(terminal.ignored) +
                               " disk errors; those tracks were not compared");
        std::printf("no difference between %s and the disk in drive %s\n", options.file.c_str(),
                    drive.c_str());
        return 0;
    }
    if (!done)
        return reportFailure("the disk in drive " + drive + " was not written", terminal.lastCause);
    if (terminal.ignored)
        return reportError("written with " + std::to_string(terminal.ignored) +
                           " ignored disk errors");
    return 0;
}

int runWrite(const std::vector<std::string>& arguments) {
    return runTransfer(writeCommand, arguments, 0, true);
}

int runFormatWrite(const std::vector<std::string>& arguments) {
    return runTransfer(formatWriteCommand, arguments, formatTracks, true);
}

int runCompare(const std::vector<std::string>& arguments) {
    return runTransfer(compareCommand, arguments, 0, false);
}

const char* driveTypeName(uint8_t type) {
    switch (type) {
    case 1:
        return "5.25-inch 360 KB";
    case 2:
        return "5.25-inch 1.2 MB";
    case 3:
        return "3.5-inch 720 KB";
    case 4:
        return "3.5-inch 1.44 MB";
    case 5:
        return "3.5-inch 2.88 MB";
    default:
        return "none";
    }
}

int runDrives(const std::vector<std::string>& arguments) {
    if (printedHelp(drivesCommand, arguments,
                    "Each line: the drive, its kind as its driver reports it (none: no such\n"
                    "drive), and its device (DEVICEA and DEVICEB of the settings).\n"))
        return 0;
    if (!arguments.empty()) return reportUsage(drivesCommand);
    readSettings();
    probeFloppyDrives(settings.driveDevice[0], settings.driveDevice[1]);
    for (uint8_t drive = 0; drive < 2; ++drive)
        std::printf("%c:  %-18s %s\n", 'A' + drive, driveTypeName(floppyDriveType(drive)),
                    deviceDescription(settings.driveDevice[drive]).c_str());
    return 0;
}

} // namespace
