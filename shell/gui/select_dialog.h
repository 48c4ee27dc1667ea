// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "SELECTBOX": selects or deselects the entries of the current directory that match an
// 8.3 pattern, as often as wanted, until Close. It starts with "*.*" every time.

#include <functional>

class FileListView;
class QWidget;

// repaintStatus runs after each Select or Deselect that matched something.
void runSelectDialog(QWidget* owner, FileListView& view,
                     const std::function<void()>& repaintStatus);

constexpr int patternLength = 79;
