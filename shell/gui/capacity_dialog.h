// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Capacity dialog "BOXCHFMT" of the New command: the DiskFormat row chosen, or
// capacityCancelled (0xFFF). It opens with "1.44 Mo" checked.

#include <cstdint>

class QWidget;

uint32_t runCapacityDialog(QWidget* owner);
