// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/select_dialog.h"

#include "filelist/file_list_view.h"
#include "resources/resource_ids.h"
#include "shell/gui/template_dialog.h"

#include <QLineEdit>

// Applies the typed pattern to the file list at each Select or Deselect click while the modal
// dialog stays open. Without the template or its pattern field it returns and shows nothing.
void runSelectDialog(QWidget* owner, FileListView& view,
                     const std::function<void()>& repaintStatus) {
    const DialogTemplate* dialogTemplate = findDialogTemplate(dialogSelect);
    if (!dialogTemplate) return;
    TemplateDialog dialog(*dialogTemplate, owner);
    dialog.setObjectName(QString::fromLatin1(dialogSelect));
    auto* edit = qobject_cast<QLineEdit*>(dialog.control(controlPattern));
    if (!edit) return;
    edit->setMaxLength(patternLength);
    edit->setText(QStringLiteral("*.*"));
    edit->setFocus(Qt::OtherFocusReason);
    // The lambda holds references to the locals here, which is sound because exec() blocks until
    // the dialog closes and the connection ends with the dialog.
    QObject::connect(&dialog, &TemplateDialog::buttonClicked, &dialog, [&](int id) {
        if (id != controlSelectButton && id != controlDeselectButton) return;
        if (view.selectByPattern(edit->text().toStdString(), id == controlSelectButton) &&
            repaintStatus)
            repaintStatus();
    });
    dialog.exec();
}
