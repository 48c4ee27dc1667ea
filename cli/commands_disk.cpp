// SPDX-License-Identifier: GPL-3.0-or-later
// read, write, format-write, compare and drives: the floppy drives from the terminal.

#include "cli/argument_reader.h"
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
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Declared ahead because the command constants hold these addresses, while the function bodies use
// the constants in turn.
int runRead(const std::vector<std::string>& arguments);
int runWrite(const std::vector<std::string>& arguments);
int runFormatWrite(const std::vector<std::string>& arguments);
int runCompare(const std::vector<std::string>& arguments);
int runDrives(const std::vector<std::string>& arguments);

const CliCommand readCommand = {
    "read",
    "[--drive a|b|DEVICE] [--all-tracks|--used-tracks] [--answer abort|retry|ignore] "
    "[--no-salvage] [--no-record] [--layout CAPACITY] [--force] [--resume MAP] [--long-names] "
    "OUT",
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
    "  --verify, --no-verify  read back every track written (with --used-tracks\n"
    "                       the tracks in use), or only the tracks in use on\n"
    "                       cylinders 0 and 1\n"
    "  --answer abort|retry|ignore  the answer to every disk error (default: ask on\n"
    "                       standard input; its end answers abort)\n"
    "  --yes, --no          the answer to \"The disk isn't empty\", asked when the\n"
    "                       disk holds files and CHECKDISKBEFOREWRITE is on (the\n"
    "                       default; off, the disk is not looked at first)\n";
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
    case Failure::diskNotFat:
        return 5;
    default:
        return 1;
    }
}

// "Message\nThe cause." on one line for the terminal: "Message (the cause)".
std::string withCauseInline(const std::string& text) {
    // Only the first line break splits the text. "Read failed\nNo disk." becomes "Read failed (no
    // disk)": the final full stop goes and a leading capital A to Z is lowered. A text without a
    // line break is returned unchanged.
    size_t newline = text.find('\n');
    if (newline == std::string::npos) return text;
    std::string cause = text.substr(newline + 1);
    if (!cause.empty() && cause.back() == '.') cause.pop_back();
    if (!cause.empty() && cause[0] >= 'A' && cause[0] <= 'Z') cause[0] = char(cause[0] - 'A' + 'a');
    return text.substr(0, newline) + " (" + cause + ")";
}
// Objects of one file are initialised from top to bottom, so each command is complete before its
// registration copies it into the table. A registration must stay below its command.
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

// The words must be in lower case. Any other word returns false and leaves the answer as it was.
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

// What read takes besides the options of every transfer.
struct ReadExtras {
    std::string resumeMap;
    bool salvage = true;
    bool record = true;
    bool force = false;
    int32_t layoutRow = -1; // --layout: a row of the new-image table
};

// Takes what the command line says into options (and, for read, extras); the reader
// keeps the first word that can't be taken.
void parseTransferOptions(ArgumentReader& reader, bool takesVerify, bool takesYesNo,
                          TransferOptions& options, ReadExtras* extras = nullptr) {
    std::vector<std::string> files;
    while (reader.next()) {
        const std::string& a = reader.word();
        std::string value;
        if (reader.option("--drive", value)) {
            if (value == "a" || value == "A" || value == "a:" || value == "A:") {
                options.drive = 0;
            } else if (value == "b" || value == "B" || value == "b:" || value == "B:") {
                options.drive = 1;
            } else {
                // Any other device stands in for drive A: during this run.
                options.drive = 0;
                settings.driveDevice[0] = value;
            }
        } else if (reader.flag("--all-tracks") || reader.flag("--used-tracks")) {
            options.usedTracksOnly = a == "--used-tracks";
        } else if (takesVerify && (reader.flag("--verify") || reader.flag("--no-verify"))) {
            options.verify = a == "--verify";
        } else if (reader.option("--answer", value)) {
            if (!parseAnswer(value, options.diskAnswer))
                reader.notOneOf(value, "answer", "abort retry ignore");
        } else if (!takesVerify && reader.flag(longNamesOption)) {
            // Long names name the files of damaged sectors, which only read and compare tell.
            options.longNames = true;
        } else if (takesYesNo && (reader.flag("--yes") || reader.flag("--no"))) {
            options.yesNoAnswer = a == "--yes" ? MessageAnswer::Yes : MessageAnswer::No;
        } else if (extras && reader.option("--resume", value)) {
            extras->resumeMap = value;
        } else if (extras && reader.flag("--no-salvage")) {
            extras->salvage = false;
        } else if (extras && reader.flag("--no-record")) {
            extras->record = false;
        } else if (extras && reader.flag("--force")) {
            extras->force = true;
        } else if (extras && reader.option("--layout", value)) {
            uint32_t row = 0;
            if (capacityRowOf(value, row))
                extras->layoutRow = int32_t(row);
            else
                reader.notOneOf(value, "capacity", capacityNames);
        } else if (reader.isOption()) {
            reader.unknownOption();
        } else {
            files.push_back(a);
        }
    }
    reader.expectArguments(files, {extras ? "OUT" : "IMAGE"}, 1);
    if (!files.empty()) options.file = files[0];
}
// Shows the transfer on the terminal: a progress line when standard error is one, the
// questions with the answers given by flags, read from standard input otherwise (a
// script can pipe them in; the end of input answers Abort, and No).
class TerminalTransfer : public TransferObserver {
  public:
    explicit TerminalTransfer(const TransferOptions& options)
        : options(options), showsProgress(isatty(STDERR_FILENO)) {}

    // Told by the line that ends the command, with its cause.
    void refuseTransfer(const Result& cause) override { lastCause = cause; }
    void driveNotOpened(const Result& cause) override { lastCause = cause; }
    void layoutRefused(const Result& cause) override {
        lastCause = cause;
        layoutWasRefused = true;
    }

    MessageAnswer showMessage(uint32_t stringId, const std::string& text,
                              MessageButtons buttons) override {
        endProgressLine();
        if (buttons != MessageButtons::YesNo) {
            reportError(withCauseInline(text));
            if (stringId == 1037) lastCause = Result(Failure::notFormatted);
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
        MessageAnswer answer = options.diskAnswer;
        if (stopRequested) {
            // An interrupt came while the step ran: it stops the transfer, whatever the
            // flag would have answered.
            answer = MessageAnswer::Abort;
            std::fprintf(stderr, "%s: abort\n", text.c_str());
        } else if (answer == MessageAnswer::Retry && retriesOfTrack >= scriptedRetries) {
            // A script that says retry must not spin forever on a sector that never reads:
            // a read goes on (to the salvage of the track), a write stops.
            answer = retriesThenIgnore ? MessageAnswer::Ignore : MessageAnswer::Abort;
            std::fprintf(stderr, "%s: %s (after %u retries)\n", text.c_str(), answerName(answer),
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
        // A track counts once, by how its last try failed, however often it was retried.
        // A drive without a disk is told as that, not as a track of its own.
        if (answer != MessageAnswer::Retry && cause.failure != Failure::noDisk)
            ++(code == 7 ? differingTracks : unreadableTracks);
        // Only the step that stopped the transfer says why it failed.
        lastCause = answer == MessageAnswer::Abort ? cause : Result();
        return answer;
    }

    // The terminal shows no caption: the command says what it does.
    void openProgress(const std::string&, uint32_t) override {}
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

    // A read answers Ignore once the scripted retries of a track are used up.
    bool retriesThenIgnore = false;
    // The boot sector gave no layout (on a read the disk's: the disk is not of one a read
    // can take, whether it holds no boot sector or a damaged one).
    bool layoutWasRefused = false;
    int ignored = 0;
    // The tracks given up on: they differ from the image (a compare or a verify), or a
    // step of theirs failed otherwise.
    int differingTracks = 0;
    int unreadableTracks = 0;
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
    std::string formatting, transfer, verifying;
    char driveLetter = 'A';
    uint32_t cylinder = 0, head = 0;
    uint32_t lastCylinder = UINT32_MAX, lastHead = UINT32_MAX; // of the last question
    uint32_t retriesOfTrack = 0;
};

// Ctrl-C, and the end of the session or a kill, stop a transfer the way the progress
// dialog's Cancel does; a read then still writes what it read before the program ends.
class InterruptStopsTransfer {
  public:
    InterruptStopsTransfer() {
        struct sigaction action {};
        action.sa_handler = [](int) { stopRequested = 1; };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // an interrupted prompt returns, answering Abort
        for (size_t i = 0; i < signalCount; ++i)
            sigaction(signals[i], &action, &previous[i]);
    }
    ~InterruptStopsTransfer() {
        for (size_t i = 0; i < signalCount; ++i)
            sigaction(signals[i], &previous[i], nullptr);
    }

  private:
    static constexpr size_t signalCount = 3;
    static constexpr int signals[signalCount] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous[signalCount] {};
};

// The device of a drive: the settings' DEVICEA or DEVICEB (which --drive replaces for
// the run).
TransferDrive transferDrive(uint8_t drive) {
    // The settings hold two devices. The check keeps a higher number from reading past them and
    // gives an empty device instead.
    return {drive, drive < 2 ? settings.driveDevice[drive] : std::string()};
}

std::string driveName(uint8_t drive) {
    return std::string(1, char('A' + drive)) + ": (" +
           driveDescription(transferDrive(drive).device) + ")";
}

// Reports a drive that does not open as the transfer opens it (exclusively, for reading
// and writing), with why, before a transfer tries it; 0 when it opens, else the exit status.
int driveOrReport(uint8_t drive) {
    Result cause = driveOpensForTransfer(transferDrive(drive).device);
    if (cause) return 0;
    reportError("drive " + driveName(drive) + " cannot be opened: " + driveNotOpenedCause(cause));
    return std::max(1, exitStatusOf(cause));
}

// The final line of a transfer that failed, with its cause; the status tells the cause.
int reportFailure(const std::string& sentence, const Result& cause) {
    // A cause without a failure adds nothing to the sentence, and the status is then the plain 1.
    if (cause) return reportError(sentence);
    reportError(sentence + ": " + failureText(cause));
    return exitStatusOf(cause);
}

// "cylinder 30, head 1, sectors 2-4" for a run of sectors within one track.
std::string sectorRunName(const BootSector& layout, uint32_t first, uint32_t last) {
    uint32_t spt = layout.sectorsPerTrack, heads = layout.heads;
    // A layout without these numbers would divide by zero below, so the sectors are named by their
    // position on the disk.
    if (spt == 0 || heads == 0)
        return "sectors " + std::to_string(first) + "-" + std::to_string(last) + " of the disk";
    // With 18 sectors and 2 heads, sectors 1099 to 1101 lie on track 61, which is cylinder 30,
    // head 1. Sectors count from 1 within a track, so 1099 % 18 + 1 = 2 and 1101 % 18 + 1 = 4.
    uint32_t track = first / spt;
    std::string text = "cylinder " + std::to_string(track / heads) + ", head " +
                       std::to_string(track % heads) + ", sector";
    // Both ends are named on the track of the first, so a run must not cross into the next track;
    // damageLines cuts its runs there.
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
    // Without a layout there are no tracks to end a run at: one line per run of the disk.
    uint32_t spt = layout.sectorsPerTrack ? layout.sectorsPerTrack : UINT32_MAX;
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

// Takes only the sectors marked bad. The count of what is left to read comes from sectorsToRead()
// instead, so the two can differ after a stopped read.
std::vector<uint32_t> badSectorsOf(const SectorMap& map) {
    std::vector<uint32_t> bad;
    for (uint32_t s = 0; s < map.sectorCount(); ++s)
        if (map.state(s) == SectorState::bad) bad.push_back(s);
    return bad;
}

// The image file as it is, without looking for a boot sector: a resumed image may not
// have a readable one yet. Empty, or why it can't be read.
std::string loadRawImage(FatVolume& image, const std::string& path) {
    HostFileReader file(path);
    if (!file.isOpen()) return file.failure();
    std::vector<uint8_t> block(64 * 1024);
    uint32_t position = 0;
    for (;;) {
        ssize_t got = file.read(block.data(), block.size());
        if (got < 0) return std::strerror(errno);
        if (got == 0) break;
        if (!image.writeBytes(position, uint32_t(got), block.data()))
            return "it is longer than an image can be";
        position += uint32_t(got);
    }
    image.markPresent();
    return "";
}

void printChecksums(const Checksums& sums, const std::string& file) {
    std::printf("sha256: %s  %s\nmd5:    %s  %s\ncrc32:  %s  %s\n", sums.sha256.c_str(),
                file.c_str(), sums.md5.c_str(), file.c_str(), sums.crc32.c_str(), file.c_str());
}

// The three files of a read, written as one set: each goes to a new file beside its
// target first, and only once all are complete are they put in place, the image first
// and the log last, so that no failure leaves one of them describing another read.
class ReadFileSet {
  public:
    // Empty paths are not written.
    ReadFileSet(const std::string& image, const std::string& map, const std::string& log)
        : paths{image, map, log} {}

    // Opens the new files before the disk is read, so that a name that can't be written
    // (a link at it, a folder we may not write) is refused before the read rather than
    // after it, with the sectors read lost. False after reporting what failed.
    bool open() {
        for (size_t i = 0; i < 3; ++i) {
            if (paths[i].empty()) continue;
            // A link at any of the names is refused: the set is made anew.
            files[i] = std::make_unique<AtomicFileWriter>(paths[i], newFileWriteOptions());
            if (!files[i]->isOpen()) return failed(paths[i], files[i]->failure());
        }
        return true;
    }

    // False after reporting what failed; then nothing was replaced. Without mapText the
    // map is not written after all (its new file is let go).
    bool write(FatVolume& volume, const std::optional<std::string>& mapText,
               const std::string& logText) {
        if (!mapText) files[1].reset();
        if (!writeVolumeBytes(volume, *files[0], volume.size()))
            return failed(paths[0], files[0]->failure());
        if (files[1] && !files[1]->write(mapText->data(), mapText->size()))
            return failed(paths[1], files[1]->failure());
        if (files[2] && !files[2]->write(logText.data(), logText.size()))
            return failed(paths[2], files[2]->failure());
        for (size_t i = 0; i < 3; ++i)
            if (files[i] && !files[i]->commit()) {
                reportError("cannot put " + paths[i] + " in place" +
                            (files[i]->failure().empty() ? "" : ": " + files[i]->failure()));
                return false;
            }
        return true;
    }

  private:
    bool failed(const std::string& path, const std::string& why) {
        std::string kept;
        for (const std::string& p : paths)
            if (!p.empty() && hostFileExists(p)) kept += (kept.empty() ? "" : ", ") + p;
        reportError("cannot write " + path + (why.empty() ? "" : " (" + why + ")") +
                    (kept.empty() ? "" : "; " + kept + " left as it was"));
        return false;
    }

    std::string paths[3];
    std::unique_ptr<AtomicFileWriter> files[3];
};

std::string mapTextOf(const ReadRecord& record, const ReadRecordDetails& details, bool finished) {
    return record.map.mapfileText(
        {"Sector map of " + details.image + ", written by " + details.program,
         "Time: " + recordTime(), "Drive: " + record.drive},
        finished);
}

// The log's text; a resumed read's record follows the earlier ones in the same file.
std::string logTextOf(const ReadRecord& record, const ReadRecordDetails& details,
                      const std::string& logPath, bool append) {
    std::string text;
    if (append) {
        HostFileReader old(logPath);
        char chunk[4096];
        for (ssize_t got; old.isOpen() && (got = old.read(chunk, sizeof chunk)) > 0;)
            text.append(chunk, size_t(got));
        if (!text.empty()) text += "\n";
    }
    return text + readRecordText(record, details);
}

// The last line of a stopped read: why it stopped, then what it kept.
int reportStop(const std::string& what, const Result& cause, const std::string& kept) {
    reportError(what + (cause ? std::string() : " (" + failureText(cause) + ")") + ": " + kept);
    return cause ? 1 : exitStatusOf(cause);
}

// "378 of 2880 sectors".
std::string sectorsOf(uint32_t count, uint32_t total) {
    return std::to_string(count) + " of " + std::to_string(total) + " sectors";
}

int runResume(const TransferOptions& options, const ReadExtras& extras) {
    const std::string& out = options.file;
    const std::string logPath = out + ".log";
    // The map is the image's own account of itself: it is brought up to date even
    // without a record.
    ReadFileSet files(out, extras.resumeMap, extras.record ? logPath : "");
    if (!files.open()) return 1;
    ReadRecord record;
    if (Result loaded = readMapfile(extras.resumeMap, record.map); !loaded)
        return reportError("cannot use the sector map " + extras.resumeMap + ": " +
                           failureText(loaded));
    MemoryImage image;
    if (std::string why = loadRawImage(image, out); !why.empty())
        return reportError("cannot read the image file " + out + ": " + why);
    record.drive = driveName(options.drive);
    ReadRecordDetails details{"quorvane-cli " QUORVANE_VERSION, recordTime(), out, extras.resumeMap,
                              "again, only the sectors the map does not mark read"};
    // The sectors the map says were read and the image holds: the rest is to be read.
    uint32_t readBefore = 0;
    for (uint32_t s = 0; s < record.map.sectorCount() && s < image.size() / 512; ++s)
        if (record.map.state(s) == SectorState::good) ++readBefore;
    TerminalTransfer terminal(options);
    // Held until the files are written, so that a stop comes to the end of the run.
    InterruptStopsTransfer interrupt;
    Result resumed =
        resumeRead(image, terminal, transferDrive(options.drive), record, extras.layoutRow);
    bool ranOrStopped = resumed || resumed.failure == Failure::cancelled;
    if (!ranOrStopped) return reportFailure("the image " + out + " was not completed", resumed);
    const uint32_t total = record.map.sectorCount();
    const uint32_t readNow = record.map.count(SectorState::good);
    std::optional<Checksums> sums = imageChecksums(image);
    std::vector<std::string> damage =
        damageLines(image, badSectorsOf(record.map), options.longNames);
    for (const std::string& line : damage)
        record.note("unreadable: " + line);
    details.outcome = sectorsOf(readNow - readBefore, total - readBefore) + " read" +
                      (resumed ? "" : "; stopped before the end") +
                      (record.map.complete() ? "; the image is complete" : "");
    details.hasChecksums = sums.has_value();
    if (sums) details.checksums = *sums;
    if (!files.write(image, mapTextOf(record, details, bool(resumed)),
                     extras.record ? logTextOf(record, details, logPath, true) : ""))
        return 1;
    if (sums) printChecksums(*sums, out);
    for (const std::string& line : damage)
        std::fprintf(stderr, "unreadable: %s\n", line.c_str());
    if (!resumed)
        return reportStop("the resumed read was stopped", terminal.lastCause,
                          sectorsOf(readNow, total) + " are read and kept in " + out +
                              "; --resume " + extras.resumeMap + " " + out + " goes on from there");
    uint32_t stillBad = total - readNow;
    if (stillBad)
        return reportError(std::to_string(stillBad) +
                           (stillBad == 1 ? " sector is" : " sectors are") +
                           " still unreadable; saved as " + out);
    return 0;
}

// A read never replaces an earlier one's files unless told to: they may be the only copy
// of a disk that reads no more.
bool refusedToReplace(const std::string& out) {
    std::string existing;
    for (const std::string& path : {out, out + ".map", out + ".log"})
        if (hostFileExists(path)) existing += (existing.empty() ? "" : ", ") + path;
    if (existing.empty()) return false;
    std::string text = existing + " already exist" +
                       (existing.find(',') == std::string::npos ? "s" : "") +
                       "; the read replaces none of them without --force";
    if (hostFileExists(out + ".map"))
        text += "; to go on with the read they hold, give --resume " + out + ".map " + out;
    reportError(text);
    return true;
}

int runRead(const std::vector<std::string>& givenArguments) {
    if (printedOwnHelp(
            readCommand, givenArguments,
            "options:\n"
            "  --drive a|b|DEVICE   drive A: (default) or B:, or any floppy device\n"
            "  --all-tracks, --used-tracks\n"
            "                       read every track, or fill those without allocated\n"
            "                       data with 0xF6; the last track is always read, to\n"
            "                       find a disk shorter than its layout (default: the\n"
            "                       preferences)\n"
            "  --answer abort|retry|ignore  the answer to every disk error (retry gives\n"
            "                       up on a track after 10 retries and ignores it)\n"
            "  --no-salvage         a track whose error is ignored is kept as the\n"
            "                       failed read left it (default: it is read sector by\n"
            "                       sector, and unreadable sectors are filled with\n"
            "                       \"QUORVANE: UNREADABLE SECTOR! \")\n"
            "  --no-record          write no OUT.log (the record of the read), and no\n"
            "                       OUT.map (the sector map) when every sector was read\n"
            "  --layout CAPACITY    read a disk whose boot sector can't be read in this\n"
            "                       layout (160K, 180K, 320K, 360K, 720K, 820K, 1.2M,\n"
            "                       1.44M, 1.72M); the map marks the boot sector bad\n"
            "  --force              replace an existing OUT, OUT.map and OUT.log\n"
            "  --resume MAP         read again only the sectors the sector map MAP does\n"
            "                       not mark read, into the image OUT made before;\n"
            "                       MAP and OUT.log are brought up to date\n"
            "  --long-names         name what damaged sectors hold by long names\n"
            "A read that is stopped (an abort, Ctrl-C, SIGTERM, SIGHUP, a disk taken\n"
            "out) keeps what it read in OUT with OUT.map; --resume goes on from there.\n")) {
        std::printf("%s", exitStatusHelp);
        return 0;
    }
    readSettings();
    ReadExtras extras;
    TransferOptions options;
    ArgumentReader reader(givenArguments);
    parseTransferOptions(reader, false, false, options, &extras);
    if (reader.failed()) return reportUsage(readCommand, reader.problem());
    if (!extras.resumeMap.empty()) {
        if (int status = driveOrReport(options.drive)) return status;
        return runResume(options, extras);
    }
    const std::string& out = options.file;
    const std::string mapPath = out + ".map", logPath = out + ".log";
    if (!extras.force && refusedToReplace(out)) return 1;
    if (int status = driveOrReport(options.drive)) return status;
    // The map may turn out not to be needed (every sector read, no record): it is let go
    // then.
    ReadFileSet files(out, mapPath, extras.record ? logPath : "");
    if (!files.open()) return 1;
    bool usedOnly =
        options.usedTracksOnly < 0 ? settings.ignoreUnusedOnRead : options.usedTracksOnly == 1;
    MemoryImage image;
    TerminalTransfer terminal(options);
    terminal.retriesThenIgnore = true;
    // Asked of the drive once: a USB drive answers it with commands to the drive.
    const std::string drive = driveName(options.drive);
    ReadRecord record;
    record.drive = drive;
    ReadRecordDetails details{
        "quorvane-cli " QUORVANE_VERSION, recordTime(), out, mapPath,
        usedOnly ? "the tracks in use and the last one (the others filled with 0xF6)"
                 : "every track"};
    ReadDiskOptions readOptions{usedOnly ? readUsedTracks : readAllTracks, extras.salvage, &record,
                                extras.layoutRow};
    // Held until the files are written, so that a stop comes to the end of the run.
    InterruptStopsTransfer interrupt;
    bool read = readDisk(image, terminal, transferDrive(options.drive), readOptions);
    if (!image.isPresent()) {
        // Nothing was read: nothing is written, and any earlier files stay as they were.
        const Result& cause = terminal.lastCause;
        std::string sentence = "the disk in drive " + drive + " was not read" +
                               (cause ? std::string() : ": " + failureText(cause)) +
                               "; nothing was written";

        // --layout helps a disk whose first sector alone is lost, not one the drive
        // finds no format on at all.
        if (record.bootSectorLost && cause.failure != Failure::noDisk &&
            cause.failure != Failure::notFormatted)
            sentence += "; a disk whose boot sector can't be read is read with --layout "
                        "CAPACITY (" +
                        std::string(capacityNames) + ")";
        reportError(sentence);
        if (terminal.layoutWasRefused) return exitStatusOf(Result(Failure::diskNotFat));
        return cause ? 1 : exitStatusOf(cause);
    }
    const uint32_t total = record.map.sectorCount();
    const uint32_t readNow = record.map.count(SectorState::good);
    std::optional<Checksums> sums = imageChecksums(image);
    std::vector<std::string> damage =
        damageLines(image, badSectorsOf(record.map), options.longNames);
    for (const std::string& line : damage)
        record.note("unreadable: " + line);
    if (read)
        details.outcome = terminal.ignored ? "read, with " + std::to_string(terminal.ignored) +
                                                 " ignored disk errors"
                                           : "read whole";
    else
        details.outcome = "stopped: " + sectorsOf(readNow, total) + " read and kept";
    details.hasChecksums = sums.has_value();
    if (sums) details.checksums = *sums;
    // An image that is not whole keeps its map whatever --no-record says: without it,
    // what was never read would pass for the disk's bytes.
    bool writesMap = extras.record || !record.map.complete();
    if (!writesMap) details.mapFile.clear();
    if (!files.write(image,
                     writesMap ? std::optional(mapTextOf(record, details, read)) : std::nullopt,
                     extras.record ? logTextOf(record, details, logPath, false) : ""))
        return 1;
    // With --force, an earlier read's files that this one does not replace would stand
    // beside an image they do not describe.
    for (const std::string& stale :
         {writesMap ? std::string() : mapPath, extras.record ? std::string() : logPath})
        if (!stale.empty() && hostFileExists(stale)) unlink(stale.c_str());
    if (sums) printChecksums(*sums, out);
    for (const std::string& line : damage)
        std::fprintf(stderr, "unreadable: %s\n", line.c_str());
    if (!read)
        return reportStop("the read was stopped", terminal.lastCause,
                          sectorsOf(readNow, total) + " read are kept in " + out + " (" + mapPath +
                              " marks the rest); --resume " + mapPath + " " + out +
                              " goes on from there");
    if (terminal.ignored)
        return reportError("read with " + std::to_string(terminal.ignored) +
                           " ignored disk errors; saved as " + out);
    return 0;
}

// "1 track differs", "3 tracks differ"; empty for none.
std::string tracksText(int count, const char* one, const char* many) {
    if (count == 0) return "";
    return std::to_string(count) +
           (count == 1 ? " track " + std::string(one) : " tracks " + std::string(many));
}

int runTransfer(const CliCommand& command, const std::vector<std::string>& arguments,
                uint32_t format, bool writes) {
    if (printedOwnHelp(
            command, arguments,
            writes ? transferHelp
                   : "options:\n"
                     "  --drive a|b|DEVICE   drive A: (default) or B:, or any floppy device\n"
                     "  --all-tracks, --used-tracks\n"
                     "                       compare every track, or only those in use\n"
                     "  --answer abort|retry|ignore  the answer to every difference or error\n"
                     "  --long-names         name what damaged sectors hold by long names\n"
                     "Each damaged sector is told on a line of its own, \"differs: \" or\n"
                     "\"unreadable: \" then where it is and what the image holds there;\n"
                     "differing and unreadable tracks both make the exit status 1.\n")) {
        std::printf("%s", exitStatusHelp);
        return 0;
    }
    readSettings();
    TransferOptions options;
    ArgumentReader reader(arguments);
    parseTransferOptions(reader, writes, writes, options);
    if (reader.failed()) return reportUsage(command, reader.problem());
    MemoryImage image;
    if (!loadImageOrReport(image, options.file)) return 1;
    if (int status = driveOrReport(options.drive)) return status;

    uint32_t writeMode = writeNothing;
    uint32_t verifyMode;
    if (writes) {
        bool usedOnly =
            options.usedTracksOnly < 0 ? settings.ignoreUnusedOnWrite : options.usedTracksOnly == 1;
        bool verify = options.verify < 0 ? settings.verifyWrite : options.verify == 1;
        writeMode = usedOnly ? writeUsedTracks : writeAllTracks;
        verifyMode = writeVerifyMode(verify, usedOnly);
    } else {
        bool usedOnly =
            options.usedTracksOnly < 0 ? settings.ignoreUnusedOnRead : options.usedTracksOnly == 1;
        verifyMode = usedOnly ? verifyUsedTracks : verifyAllTracks;
    }
    TerminalTransfer terminal(options);
    std::vector<uint32_t> damaged, unreadable;
    std::string stopSummary;
    WriteDiskOptions writeOptions{format,
                                  writeMode,
                                  verifyMode,
                                  settings.checkDiskBeforeWrite,
                                  writes ? nullptr : &damaged,
                                  &stopSummary,
                                  writes ? nullptr : &unreadable};
    bool done;
    {
        InterruptStopsTransfer interrupt;
        done = writeDisk(image, terminal, transferDrive(options.drive), writeOptions);
    }
    std::string drive = driveName(options.drive);
    if (!writes) {
        // What the differing or unreadable sectors hold, as the image has them.
        std::sort(unreadable.begin(), unreadable.end());
        std::vector<uint32_t> differing;
        for (uint32_t sector : damaged)
            if (!std::binary_search(unreadable.begin(), unreadable.end(), sector))
                differing.push_back(sector);
        for (const std::string& line : damageLines(image, differing, options.longNames))
            std::fprintf(stderr, "differs: %s\n", line.c_str());
        for (const std::string& line : damageLines(image, unreadable, options.longNames))
            std::fprintf(stderr, "unreadable: %s\n", line.c_str());
        const Result& cause = terminal.lastCause;
        std::string counts = tracksText(terminal.differingTracks, "differs", "differ");
        if (terminal.unreadableTracks)
            counts +=
                (counts.empty() ? "" : ", ") +
                tracksText(terminal.unreadableTracks, "could not be read", "could not be read");
        // A stop for a cause of its own status (no disk, an unformatted disk) says that,
        // and what was found before it.
        if (!done && !cause && exitStatusOf(cause) != 1)
            return reportFailure("the compare with drive " + drive + " did not finish" +
                                     (counts.empty() ? "" : " (" + counts + " before)"),
                                 cause);
        if (!counts.empty())
            return reportError("the disk in drive " + drive + " differs from " + options.file +
                               " (" + counts + ")" +
                               (done ? "" : "; the compare was stopped before the end"));
        if (!done)
            return reportFailure("the compare with drive " + drive + " did not finish", cause);
        std::printf("no difference between %s and the disk in drive %s\n", options.file.c_str(),
                    drive.c_str());
        return 0;
    }
    if (!done) {
        if (!stopSummary.empty()) std::fprintf(stderr, "%s\n", stopSummary.c_str());
        return reportFailure("the disk in drive " + drive + " was not written", terminal.lastCause);
    }
    if (terminal.ignored)
        return reportError("written with " + std::to_string(terminal.ignored) +
                           " ignored disk errors");
    return 0;
}

int runWrite(const std::vector<std::string>& arguments) {
    return runTransfer(writeCommand, arguments, 0, true);
}

int runFormatWrite(const std::vector<std::string>& arguments) {
    // Differs from a plain write only in this format value; all the other options are parsed and
    // handled alike.
    return runTransfer(formatWriteCommand, arguments, formatTracks, true);
}

int runCompare(const std::vector<std::string>& arguments) {
    return runTransfer(compareCommand, arguments, 0, false);
}

const char* driveTypeName(uint8_t type) {
    // Any number outside 1 to 5, 0 included, is shown as "none".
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
    if (printedOwnHelp(drivesCommand, arguments,
                       "Each line: the drive, its kind as its driver reports it (none: no such\n"
                       "drive), and its device (DEVICEA and DEVICEB of the settings).\n"))
        return 0;
    if (!arguments.empty()) return reportUsage(drivesCommand, "drives takes no arguments");
    readSettings();
    probeFloppyDrives(settings.driveDevice[0], settings.driveDevice[1]);
    for (uint8_t drive = 0; drive < 2; ++drive)
        std::printf("%c:  %-18s %s\n", 'A' + drive, driveTypeName(floppyDriveType(drive)),
                    driveDescription(settings.driveDevice[drive]).c_str());
    return 0;
}

} // namespace
