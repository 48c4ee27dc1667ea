// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces shared by the tests of extraction, injection, directories, labels and new
// images: scripted answers to the core's questions, and small probes of a volume.

#include "image/fat_volume.h"
#include "image/user_questions.h"

#include <cstdint>
#include <string>
#include <vector>

// Answers every Yes/No question with one scripted answer and records every message.
class ScriptedQuestions : public UserQuestions {
  public:
    explicit ScriptedQuestions(MessageAnswer yesNoAnswer = MessageAnswer::Yes)
        : yesNoAnswer(yesNoAnswer) {}
    MessageAnswer showMessage(uint32_t stringId, const std::string& text,
                              MessageButtons buttons) override {
        ids.push_back(stringId);
        texts.push_back(text);
        return buttons == MessageButtons::YesNo ? yesNoAnswer : MessageAnswer::Ok;
    }
    MessageAnswer yesNoAnswer;
    std::vector<uint32_t> ids;
    std::vector<std::string> texts;
};

// The whole image as bytes, imageSize long.
std::vector<uint8_t> imageBytes(FatVolume& volume);
// The file list of the current directory in image order.
std::vector<FileEntry> listOf(FatVolume& volume);
// The record of the current directory with that display name; fails the test if none.
FileEntry recordNamed(FatVolume& volume, const std::string& displayName);
// Enters the directory of that display name from the current one.
bool enter(FatVolume& volume, const std::string& displayName);
// A host file of that many bytes of a pattern that differs from byte to byte.
std::vector<uint8_t> patternBytes(size_t length, uint8_t seed = 1);
// The 32 bytes of a root entry.
std::vector<uint8_t> rootEntry(FatVolume& volume, uint32_t index);
// The 11 name and extension bytes of a root entry.
std::string rootEntryName(FatVolume& volume, uint32_t index);
