// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/capacity_dialog.h"

#include "resources/resource_ids.h"
#include "shell/gui/template_dialog.h"

// Runs the modal dialog and returns the checked button's distance from controlFirstCapacity as the
// row, so these ids must stay consecutive and in row order. A missing template, a cancel or no
// checked button gives capacityCancelled.
uint32_t runCapacityDialog(QWidget* owner) {
    const DialogTemplate* dialogTemplate = findDialogTemplate(dialogCapacity);
    if (!dialogTemplate) return capacityCancelled;
    TemplateDialog dialog(*dialogTemplate, owner);
    dialog.setObjectName(QString::fromLatin1(dialogCapacity));
    dialog.checkButton(controlCapacity1440);
    if (dialog.exec() != QDialog::Accepted) return capacityCancelled;
    for (int id = controlFirstCapacity; id <= controlLastCapacity; ++id) {
        if (dialog.isButtonChecked(id)) return uint32_t(id - controlFirstCapacity);
    }
    return capacityCancelled;
}
