#include "shell/gui/label_field.h"

#include "controls/message_box.h"
#include "filelist/file_list_view.h"
#include "image/memory_image.h"
#include "resources/resource_ids.h"
#include "shell/gui/font_description.h"
#include "shell/gui/shell_state.h"

#include <QValidator>

namespace {

constexpr int labelCapacity = 11;

// Forces what is typed or pasted to capitals.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

LabelLineEdit::LabelLineEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(labelCapacity);
    setValidator(new UpperCaseValidator(this));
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
    state.modified = true;
    if (theImage.setLabel(text.empty() ? nullptr : text.c_str())) {
        state.volumeLabel = text;
    } else {
        showMessage(owner, stringCannotChangeLabel, 0, QMessageBox::Ok);
    }
    return true;
}
