// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The volume-label field of the toolbar: at most 11 characters, shown as they will be
// stored (upper case, only what a label may hold). Its text is given to the image as it
// is typed (applyLabelEdit).

#include <QFont>
#include <QLineEdit>

class QWidget;
struct ShellState;

class LabelLineEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit LabelLineEdit(QWidget* parent = nullptr);
};

// The font of the caption and the field.
QFont labelFont();
// Gives the image the field's text when it differs from the label last shown or applied
// (the state's volume label); an empty field removes the label. The image counts as
// modified only once the label is on it. On failure the message names the cause and the
// field goes back to the label the image holds. True when the image holds the field's
// text afterwards.
bool applyLabelEdit(QWidget* owner, QLineEdit* edit, ShellState& state);
