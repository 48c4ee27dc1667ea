// read, write, format-write, compare and drives: the floppy drives from the terminal.

#include "cli/cli_common.h"

#include "floppy/disk_transfer.h"
#include "floppy/floppy_device.h"
#include "image/image_file.h"
#include "image/memory_image.h"
#include "shell/settings.h"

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
    "read", "[--drive a|b|DEVICE] [--all-tracks|--used-tracks] [--answer abort|retry|ignore] OUT",
    "read the whole floppy into the image file OUT", runRead, true};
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
    "compare", "[--drive a|b|DEVICE] [--all-tracks|--used-tracks] [--answer abort|retry|ignore] IMAGE",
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
    "  --yes, --no          the answer to \"The disk isn't empty\" (default: ask)\n";
const char* const exitStatusHelp =
    "exit status:\n"
    "  0 done   1 failed   2 wrong arguments\n"
    "  3 the disk is write-protected   4 there is no disk in the drive\n"
    "  5 the disk is not formatted or not of this layout\n";

// The exit status that tells a script why a transfer failed.
int exitStatusOf(const Result& cause) {
    switch (cause.failure) {
    case Failure::writeProtected: return 3;
    case Failure::noDisk: return 4;
    case Failure::notFormatted: return 5;
    default: return 1;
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
    int usedTracksOnly = -1;  // -1: the settings decide
    int verify = -1;
    MessageAnswer diskAnswer = MessageAnswer::Ok;  // Ok: ask
    MessageAnswer yesNoAnswer = MessageAnswer::Ok;
    std::string file;
};

bool parseAnswer(const std::string& text, MessageAnswer& answer) {
    if (text == "abort") answer = MessageAnswer::Abort;
    else if (text == "retry") answer = MessageAnswer::Retry;
    else if (text == "ignore") answer = MessageAnswer::Ignore;
    else return false;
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
        if (code == 7 && retriesOfTrack == 0) ++differences;  // a track, however often asked
        MessageAnswer answer = options.diskAnswer;
        if (stopRequested) {
            // An interrupt came while the step ran: it stops the transfer, whatever the
            // flag would have answered.
            answer = MessageAnswer::Abort;
            std::fprintf(stderr, "%s: abort\n", text.c_str());
        } else if (answer == MessageAnswer::Retry && retriesOfTrack >= scriptedRetries) {
            // A script that says retry must not spin forever on a sector that never reads.
            answer = MessageAnswer::Abort;
            std::fprintf(stderr, "%s: abort (after %u retries)\n", text.c_str(),
                         scriptedRetries);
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
    Result lastCause;  // of the question answered Abort, or of the refusal

private:
    // How often --answer retry retries the steps of one track before it gives up.
    static constexpr uint32_t scriptedRetries = 10;

    static const char* answerName(MessageAnswer answer) {
        return answer == MessageAnswer::Retry ? "retry"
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
    uint32_t lastCylinder = UINT32_MAX, lastHead = UINT32_MAX;  // of the last question
    uint32_t retriesOfTrack = 0;
};

// Ctrl-C stops a transfer the way the progress dialog's Cancel does.
class InterruptStopsTransfer {
public:
    InterruptStopsTransfer() {
        struct sigaction action {};
        action.sa_handler = [](int) { stopRequested = 1; };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // an interrupted prompt returns, answering Abort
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

std::string driveName(uint8_t drive) {
    return std::string(1, char('A' + drive)) + ": (" + transferDrive(drive).device + ")";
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

int runRead(const std::vector<std::string>& arguments) {
    if (printedHelp(readCommand, arguments,
                    "options:\n"
                    "  --drive a|b|DEVICE   drive A: (default) or B:, or any floppy device\n"
                    "  --all-tracks, --used-tracks\n"
                    "                       read every track, or fill those without allocated\n"
                    "                       data with 0xF6 (default: the preferences)\n"
                    "  --answer abort|retry|ignore  the answer to every disk error\n")) {
        std::printf("%s", exitStatusHelp);
        return 0;
    }
    readSettings();
    TransferOptions options;
    if (!parseTransferOptions(arguments, false, false, options)) return reportUsage(readCommand);
    if (!driveOrReport(options.drive)) return 1;
    bool usedOnly = options.usedTracksOnly < 0 ? settings.ignoreUnusedOnRead
                                               : options.usedTracksOnly == 1;
    MemoryImage image;
    TerminalTransfer terminal(options);
    bool read;
    {
        InterruptStopsTransfer interrupt;
        read = readDisk(image, terminal, transferDrive(options.drive),
                        usedOnly ? readUsedTracks : readAllTracks);
    }
    if (!read)
        return reportFailure("the disk in drive " + driveName(options.drive) + " was not read",
                             terminal.lastCause);
    if (!saveImageFile(image, options.file, 0))
        return reportError("cannot write the image file " + options.file);
    if (terminal.ignored)
        return reportError("read with " + std::to_string(terminal.ignored) +
                           " ignored disk errors; saved as " + options.file);
    return 0;
}

int runTransfer(const CliCommand& command, const std::vector<std::string>& arguments,
                uint32_t format, bool writes) {
    if (printedHelp(command, arguments, writes ? transferHelp : "options:\n"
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
        bool usedOnly = options.usedTracksOnly < 0 ? settings.ignoreUnusedOnWrite
                                                   : options.usedTracksOnly == 1;
        bool verify = options.verify < 0 ? settings.verifyWrite : options.verify == 1;
        writeMode = usedOnly ? writeUsedTracks : writeAllTracks;
        verifyMode = verify ? verifyAllTracks : verifyFirstCylinders;
    } else {
        bool usedOnly = options.usedTracksOnly < 0 ? settings.ignoreUnusedOnRead
                                                   : options.usedTracksOnly == 1;
        verifyMode = usedOnly ? verifyUsedTracks : verifyAllTracks;
    }
    TerminalTransfer terminal(options);
    WriteDiskOptions writeOptions{format, writeMode, verifyMode, settings.checkDiskBeforeWrite};
    bool done;
    {
        InterruptStopsTransfer interrupt;
        done = writeDisk(image, terminal, transferDrive(options.drive), writeOptions);
    }
    std::string drive = driveName(options.drive);
    if (!writes) {
        if (terminal.differences)
            return reportError("the disk in drive " + drive + " differs from " + options.file +
                               " (" + std::to_string(terminal.differences) +
                               " differing tracks)");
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
        return reportFailure("the disk in drive " + drive + " was not written",
                             terminal.lastCause);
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
    case 1: return "5.25-inch 360 KB";
    case 2: return "5.25-inch 1.2 MB";
    case 3: return "3.5-inch 720 KB";
    case 4: return "3.5-inch 1.44 MB";
    case 5: return "3.5-inch 2.88 MB";
    default: return "none";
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
                    settings.driveDevice[drive].c_str());
    return 0;
}

}  // namespace
