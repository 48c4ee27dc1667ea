// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the floppy tests: disks made by mtools, a simulated drive as drive A:,
// and an observer that records what a transfer shows and answers from a script.

#include "floppy/disk_transfer.h"
#include "floppy/simulated_floppy_driver.h"
#include "floppy/transfer_observer.h"
#include "shell/settings.h"
#include "test_support.h"

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

// A FAT12 floppy image made by mformat ("-f 1440", "-t 82 -h 2 -s 10", ...), with one
// file of fileBytes pseudo-random bytes (none for 0), allocated from cluster 2 on.
inline bool makeFloppyFile(const std::string& path, const std::string& geometry, uint32_t fileBytes,
                           const ScratchFolder& folder, uint32_t seed = 1) {
    std::string image = shellQuote(path);
    if (runCommand("mformat -C " + geometry + " -i " + image + " :: >/dev/null 2>&1") != 0)
        return false;
    if (fileBytes == 0) return true;
    std::vector<uint8_t> bytes(fileBytes);
    std::mt19937 random(seed);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    std::string host = folder.file("content.bin");
    writeHostFile(host, bytes);
    return runCommand("mcopy -i " + image + " " + shellQuote(host) + " ::DATA.BIN") == 0;
}

// Makes drive A: the simulated drive over file, with options ("protect,badread=1/0/3").
inline void useSimulatedDrive(const std::string& file, const std::string& options = "") {
    settings.driveDevice[0] = "sim:" + file + (options.empty() ? "" : "," + options);
    simulatedDriveJournal().clear();
}

// The journal's requests of one kind, as "cylinder/head" strings in order.
inline std::vector<std::string> journalTracks(SimulatedRequest kind, bool onlySucceeded = false) {
    std::vector<std::string> tracks;
    for (const SimulatedOperation& op : simulatedDriveJournal())
        if (op.request == kind && (op.succeeded || !onlySucceeded))
            tracks.push_back(std::to_string(op.cylinder) + "/" + std::to_string(op.head));
    return tracks;
}

inline size_t journalCount(SimulatedRequest kind, uint32_t cylinder, uint32_t head) {
    size_t count = 0;
    for (const SimulatedOperation& op : simulatedDriveJournal())
        if (op.request == kind && op.cylinder == cylinder && op.head == head) ++count;
    return count;
}

class RecordingObserver : public TransferObserver {
  public:
    struct Question {
        uint32_t cylinder, head;
        uint8_t code;
        Failure cause;
    };

    // Answers to disk errors, in order; Abort once they run out.
    std::deque<MessageAnswer> diskAnswers;
    // Answer to Yes/No questions.
    MessageAnswer yesNoAnswer = MessageAnswer::Yes;
    // Sets stopRequested (as the Cancel button does) on this pump, counted from 1.
    uint32_t cancelAtPump = 0;

    std::vector<Question> questions;
    std::vector<std::string> questionMessages; // the text the GUI would show
    std::vector<uint32_t> messages;            // string ids; 0 for "zero"
    std::vector<std::string> messageTexts;
    std::vector<uint32_t> percents;
    std::vector<std::string> lines; // "310 Formatting", in the order they were set
    std::string caption;
    uint32_t colour = 0;
    char driveLetter = 0;
    int opened = 0, closed = 0;
    uint32_t pumps = 0;

    MessageAnswer showMessage(uint32_t stringId, const std::string& text,
                              MessageButtons buttons) override {
        messages.push_back(stringId);
        messageTexts.push_back(text);
        return buttons == MessageButtons::YesNo ? yesNoAnswer : MessageAnswer::Ok;
    }
    MessageAnswer askDiskError(uint32_t cylinder, uint32_t head, uint8_t code,
                               const Result& cause) override {
        questions.push_back({cylinder, head, code, cause.failure});
        questionMessages.push_back(diskErrorText(cylinder, head, code, cause));
        if (diskAnswers.empty()) return MessageAnswer::Abort;
        MessageAnswer answer = diskAnswers.front();
        diskAnswers.pop_front();
        return answer;
    }
    void openProgress(const std::string& text, uint32_t gaugeColour) override {
        ++opened;
        caption = text;
        colour = gaugeColour;
    }
    void setProgressLine(uint32_t lineId, const std::string& text) override {
        lines.push_back(std::to_string(lineId) + " " + text);
    }
    void showProgress(uint32_t percent, char letter) override {
        percents.push_back(percent);
        if (letter) driveLetter = letter;
    }
    void closeProgress() override { ++closed; }
    void pumpEvents() override {
        if (++pumps == cancelAtPump) stopRequested = 1;
    }

    std::vector<std::string> questionTexts() const {
        std::vector<std::string> texts;
        for (const Question& q : questions)
            texts.push_back(std::to_string(q.cylinder) + "/" + std::to_string(q.head) + " code " +
                            std::to_string(q.code));
        return texts;
    }
};
