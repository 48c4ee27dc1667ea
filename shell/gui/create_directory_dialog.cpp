// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/create_directory_dialog.h"

#include "resources/resource_ids.h"
#include "shell/gui/template_dialog.h"

#include <QLineEdit>

// Runs the modal name dialog and hands back the text as typed, possibly empty, so callers must
// check it themselves. The name is written only after OK; a missing template or edit field gives
// false, just like a cancel.
bool askDirectoryName(QWidget* owner, QString& name) {
    const DialogTemplate* dialogTemplate = findDialogTemplate(dialogCreateDirectory);
    if (!dialogTemplate) return false;
    TemplateDialog dialog(*dialogTemplate, owner);
    dialog.setObjectName(QString::fromLatin1(dialogCreateDirectory));
    auto* edit = qobject_cast<QLineEdit*>(dialog.control(controlCreateDirName));
    if (!edit) return false;
    edit->setMaxLength(directoryNameLength);
    edit->setFocus(Qt::OtherFocusReason);
    if (dialog.exec() != QDialog::Accepted) return false;
    name = edit->text();
    return true;
}
