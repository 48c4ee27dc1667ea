// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Places a window over the middle of its parent (or of the screen) and keeps it on the
// screen.

class QWidget;

void centreWindow(QWidget* window);
