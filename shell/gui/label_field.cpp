// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/label_field.h"
#include "shell/gui/image_lock.h"

#include "controls/message_box.h"
#include "filelist/file_list_view.h"
#include "image/memory_image.h"
#include "image/volume_label.h"
#include "platform/code_page.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/font_description.h"
#include "shell/gui/shell_state.h"

#include <QSignalBlocker>
#include <QValidator>

#include <cstring>

namespace {

constexpr int labelCapacity = 11;

// Whether the core lets a label hold this character (a blank only after another one).
bool labelMayHold(QChar character) {
    char stored[11];
    return bool(labelFromText(("A" + QString(character)).toStdString(), stored));
}

// Shows what will be stored as it is typed or pasted: the core's capitals, and nothing
// that the core would refuse. A refused character is simply not taken, so typing never
// brings up a message.
class LabelValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override {
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            QChar c = input[i];
            bool take = labelMayHold(c) && !(kept.isEmpty() && c == QLatin1Char(' ')) &&
                        kept.size() < labelCapacity;
            if (!take) continue;
            // The core's capital, the one the image will hold.
            char stored[11];
            labelFromText(("A" + QString(c)).toStdString(), stored);
            kept += QString::fromStdString(imageTextToHost(stored + 1, 1));
            if (i < position) ++keptBeforeCursor;
        }
        input = kept;
        position = keptBeforeCursor;
        return Acceptable;
    }
};

} // namespace

LabelLineEdit::LabelLineEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(labelCapacity);
    setValidator(new LabelValidator(this));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setEnabled(false);
}

QFont labelFont() {
    FontDescription description;
    description.faceName = "MS Sans Serif";
    description.height = -13;
    description.weight = 400;
    description.pitchAndFamily = 0x22;
    return fontFromDescription(description);
}

bool applyLabelEdit(QWidget* owner, QLineEdit* edit, ShellState& state) {
    if (!edit) return true;
    std::string text = edit->text().left(labelCapacity).toStdString();
    trimTrailingBlanks(text);
    if (text == state.volumeLabel) return true;
    Result result = setLabel(theImage, text);
    if (!result) {
        showMessageText(
            owner, std::string(loadString(stringCannotChangeLabel)) + ": " + failureText(result), 0,
            QMessageBox::Ok);
        QSignalBlocker quiet(edit);
        edit->setText(QString::fromStdString(state.volumeLabel));
        return false;
    }
    // Only a label that is on the image makes the image modified.
    state.modified = true;
    holdImageLockWhileChanged(state);
    std::string stored;
    if (const std::optional<std::string>& label = theImage.tree().label())
        stored = imageTextToHost(labelBytesOf(*label));
    trimTrailingBlanks(stored);
    state.volumeLabel = stored;
    return true;
}
