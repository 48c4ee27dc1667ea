// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A font as the settings describe it, and back. A negative height is the pixel
// height of the characters; the family bits of pitchAndFamily give the style hint that
// picks a similar font where the named face is missing.

#include "shell/settings.h"

#include <QFont>

QFont fontFromDescription(const FontDescription& description);
// The description of a chosen font; fields the font cannot tell keep the previous values.
FontDescription descriptionFromFont(const QFont& font, const FontDescription& previous);
