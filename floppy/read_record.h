// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of one disk read, kept beside the image as a plain text log (NAME.log) for
// the people who have to trust the image later: who read it, when, from which drive, in
// which layout, what happened on each track, every question asked and its answer, and
// the checksums of the image that came out. The transfer notes the events; the front end
// adds what only it knows (the program, the image file) and writes the file.

#include "floppy/sector_map.h"
#include "floppy/transfer_observer.h"
#include "image/result.h"
#include "platform/checksum.h"

#include <cstdint>
#include <string>
#include <vector>

struct ReadRecord {
    // "A: (/dev/fd0)"; "80 cylinders, 2 heads, 18 sectors of 512 bytes per track".
    std::string drive;
    std::string layout;
    // What happened, in order: one line per track, question or message.
    std::vector<std::string> events;
    // The state of every sector of the disk once the read is over.
    SectorMap map;
    // The read ended at once: the boot sector could not be read, and no layout was given.
    bool bootSectorLost = false;

    void note(const std::string& line) { events.push_back(line); }
    // "cylinder 3, head 1: " for the lines about a track.
    static std::string trackName(uint32_t cylinder, uint32_t head);
};

// What the front end knows of the read.
struct ReadRecordDetails {
    std::string program;  // "quorvane-cli 1.0.0"
    std::string started;  // recordTime() when the read began
    std::string image;    // the image file written
    std::string mapFile;  // the sector map written beside it, empty for none
    std::string readMode; // "every track", "tracks in use", "resume: the sectors not read"
    std::string outcome;  // the last line: "complete", "stopped"...
    bool hasChecksums = false;
    Checksums checksums;
};

// The time now, UTC, as "2024-05-01T12:34:56Z".
std::string recordTime();
// The whole text of the log.
std::string readRecordText(const ReadRecord& record, const ReadRecordDetails& details);
// Replaces the file only once the new text is complete.
Result writeTextFile(const std::string& path, const std::string& text);
// The name of an answer, as the log shows it: "Abort", "Retry", "Ignore", "Yes"...
const char* answerName(MessageAnswer answer);

// Passes everything on to the observer it wraps, noting every question and message and
// its answer in the record on the way.
class RecordedQuestions : public TransferObserver {
  public:
    RecordedQuestions(TransferObserver& inner, ReadRecord& record) : inner(inner), record(record) {}

    MessageAnswer showMessage(uint32_t stringId, const std::string& text,
                              MessageButtons buttons) override;
    MessageAnswer askDiskError(uint32_t cylinder, uint32_t head, uint8_t errorCode,
                               const Result& cause) override;
    void refuseTransfer(const Result& cause) override;
    void driveNotOpened(const Result& cause) override { inner.driveNotOpened(cause); }
    void layoutRefused(const Result& cause) override { inner.layoutRefused(cause); }
    void openProgress(const std::string& caption, uint32_t colour) override {
        inner.openProgress(caption, colour);
    }
    void setProgressLine(uint32_t lineId, const std::string& text) override {
        inner.setProgressLine(lineId, text);
    }
    void showProgress(uint32_t percent, char driveLetter) override {
        inner.showProgress(percent, driveLetter);
    }
    void showTrack(uint32_t cylinder, uint32_t head) override { inner.showTrack(cylinder, head); }
    void closeProgress() override { inner.closeProgress(); }
    void pumpEvents() override { inner.pumpEvents(); }

  private:
    TransferObserver& inner;
    ReadRecord& record;
};
