// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a disk transfer shows and asks while it runs. The transfer itself draws nothing:
// the GUI implements this with its progress dialog ("DISK", with its gauge) and message
// boxes, the command-line tool with terminal lines and prompts, the tests with scripted
// answers. Everything runs on the caller's thread, inside readDisk or writeDisk.
//
// A transfer calls, in this order: openProgress, setProgressLine for the lines it shows,
// showProgress(0, drive letter); then per track showTrack and showProgress, with
// askDiskError when a step fails and pumpEvents after the steps; closeProgress on every
// way out once openProgress was called. Messages (showMessage of UserQuestions) can come
// before openProgress or between the calls above: 1037 and the text "zero" (id 0) with an
// OK button, 1038 with Yes and No. A message about a failure holds its cause: the
// program's line, then the cause as a sentence on the next line.

#include "image/result.h"
#include "image/user_questions.h"

#include <cstdint>
#include <string>

// The lines of the progress dialog, by control id.
constexpr uint32_t progressLineFormatting = 310; // "Formatting" while formatting
constexpr uint32_t progressLineTransfer = 311;   // "Reading" or "Writing"
constexpr uint32_t progressLineVerify = 312;     // "Verify" when verifying

// Gauge colours, 0xRRGGBB.
constexpr uint32_t gaugeColourRead = 0x00FF00;
constexpr uint32_t gaugeColourWrite = 0xFFFF00;

class TransferObserver : public UserQuestions {
  public:
    // The progress dialog appears and the main window stops taking input. The caption is
    // "Reading disk", "Writing disk" or empty (the compare).
    virtual void openProgress(const std::string& caption, uint32_t gaugeColour) = 0;
    // Puts a text into one of the dialog's lines.
    virtual void setProgressLine(uint32_t lineId, const std::string& text) = 0;
    // The gauge shows percent; a drive letter other than 0 also goes into the line
    // "Drive %c:".
    virtual void showProgress(uint32_t percent, char driveLetter) = 0;
    // The track whose steps come next; the dialog does not show it.
    virtual void showTrack(uint32_t cylinder, uint32_t head) {}
    // The dialog goes and the main window takes input again.
    virtual void closeProgress() = 0;
    // Lets pending events through (painting, the Cancel button, whose handler sets
    // stopRequested). Called only while stopRequested is clear.
    virtual void pumpEvents() = 0;
    // A drive step failed: "Disk error n.%lu on track %lu, head %lu" with the error code,
    // cylinder and head, and why it failed, answered Abort, Retry or Ignore. The default
    // shows diskErrorText through showMessage (string 1003).
    virtual MessageAnswer askDiskError(uint32_t cylinder, uint32_t head, uint8_t errorCode,
                                       const Result& cause);
    // The transfer can't go on at all (a layout it can't move, no disk to compare with),
    // and ends: told once, with the cause. The default shows the cause as a sentence
    // through showMessage (no string of its own).
    virtual void refuseTransfer(const Result& cause);
    // The drive did not open, and the transfer ends. The program shows no message of its
    // own for it (the front end looks at the drive before it starts a transfer); the
    // default tells nothing.
    virtual void driveNotOpened(const Result& cause) {}
    // The boot sector (the disk's on a read, the image's on a write or a compare) gives
    // no layout the transfer can move, and the transfer ends: told with the cause just
    // before the "zero" message that shows it. The default tells nothing.
    virtual void layoutRefused(const Result& cause) {}
};

// The cause as a sentence: "The disk is write-protected."
std::string causeSentence(const Result& cause);
// A message of the program followed by its cause on the next line.
std::string messageWithCause(const std::string& message, const Result& cause);
// The text of that question: "Disk error n.3 on track 0, head 0", then the cause.
std::string diskErrorText(uint32_t cylinder, uint32_t head, uint8_t errorCode, const Result& cause);
