// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wait cursor over the whole program for as long as a long operation runs: set when
// made, taken back when it goes out of scope, whichever way the scope is left.

#include <QApplication>

class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
