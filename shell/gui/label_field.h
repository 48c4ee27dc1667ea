#pragma once
// The volume-label field of the toolbar: capitals only, at most 11 characters. Its text
// is given to the image as it is typed (applyLabelEdit).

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
// (the state's volume label); an empty field removes the label. Always true.
bool applyLabelEdit(QWidget* owner, QLineEdit* edit, ShellState& state);
