// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The volume label: one entry of the root directory with attribute 0x08, repeated in the
// label field of a boot sector that has one.

#include "image/result.h"

#include <string>

class FatVolume;

// The 11 space-padded bytes a label text is stored as: upper-cased, at most 11
// characters, no leading blank, none of the characters "*+,./:;<=>?[\]| nor control
// characters, nothing the code page lacks. Trailing blanks are padding. badName, with the
// reason in words, otherwise. The label field and quorvane-cli share it.
Result labelFromText(const std::string& text, char* label);
// Replaces every label of the image by text (UTF-8, stored upper-cased in the image's
// code page, space padded); empty or blank removes every label. Only real label entries
// are touched, never long-name pieces. A boot sector with the extended signature gets the
// label (or "NO NAME") in its label field too. Fails with badName (labelFromText) before
// anything changes; any other failure leaves the image and the label as they were.
Result setLabel(FatVolume& volume, const std::string& text);
// The label's own bytes from the 11 its entry holds: a first 0x05 back to the 0xE5 it
// stands for, trailing blanks dropped. Still in the image's code page.
std::string labelBytesOf(const std::string& stored);
