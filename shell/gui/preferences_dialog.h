// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "PREFBOX": the preferences of transfers, saving and extraction. OK stores the controls
// into the record (the INI file gets them when the program ends); Cancel, Escape and the
// close box change nothing.

class QWidget;
struct Settings;

// True after OK.
bool runPreferencesDialog(QWidget* owner, Settings& record);
