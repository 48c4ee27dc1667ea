// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Letters of every script compared without regard to case, as a FAT directory compares
// long names: each character is folded to one form by the simple case folding of
// Unicode (one character to one character), so that "ΑΒΓ" and "αβγ", "Ä" and "ä", or
// "Ж" and "ж" are the same name.

// The folded form of a code point; the code point itself when it has no other case.
char32_t simpleCaseFold(char32_t c);
