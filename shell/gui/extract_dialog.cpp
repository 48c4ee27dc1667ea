// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/extract_dialog.h"

#include "resources/resource_ids.h"
#include "shell/gui/directory_browser.h"
#include "shell/gui/template_dialog.h"
#include "shell/settings.h"

#include <QLineEdit>

namespace {

// Moves the extract path and method between a Settings record and the controls of a dialog.
// runExtractDialog fills the controls, waits for the user and copies them back only after OK, so
// the record stays untouched until then.
constexpr int methodButtonOffset = 590; // a method's character is its button's id - 590

int buttonOfMethod(ExtractMethod method) {
    return int(static_cast<char>(method)) + methodButtonOffset;
}

} // namespace

void showExtractChoices(TemplateDialog& dialog, const Settings& record) {
    auto* edit = qobject_cast<QLineEdit*>(dialog.control(controlExtractPath));
    if (edit) edit->setText(QString::fromStdString(record.extractPath));
    dialog.checkButton(buttonOfMethod(record.extractMethod));
    // The dialog is also the context object, so the connection ends with it and the captured
    // reference is not used afterwards.
    QObject::connect(&dialog, &TemplateDialog::buttonClicked, &dialog, [&dialog, edit](int id) {
        if (id != controlBrowse || !edit) return;
        std::string path = edit->text().toStdString();
        if (browseDirectory(&dialog, path)) edit->setText(QString::fromStdString(path));
    });
}

void storeExtractChoices(const TemplateDialog& dialog, Settings& record) {
    if (auto* edit = qobject_cast<QLineEdit*>(dialog.control(controlExtractPath)))
        record.extractPath = edit->text().toStdString();
    // Reverses buttonOfMethod: button 660 would give the character with code 70, and that
    // character leads back to 660.
    for (int id : {controlMethodNone, controlMethodFlat, controlMethodCreate})
        if (dialog.isButtonChecked(id))
            record.extractMethod = ExtractMethod(char(id - methodButtonOffset));
}

bool runExtractDialog(QWidget* owner, Settings& record) {
    const DialogTemplate* dialogTemplate = findDialogTemplate(dialogExtract);
    // A missing template looks the same to the caller as Cancel.
    if (!dialogTemplate) return false;
    TemplateDialog dialog(*dialogTemplate, owner);
    dialog.setObjectName(QString::fromLatin1(dialogExtract));
    showExtractChoices(dialog, record);
    if (dialog.exec() != QDialog::Accepted) return false;
    storeExtractChoices(dialog, record);
    return true;
}
