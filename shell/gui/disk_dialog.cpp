// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/disk_dialog.h"

#include "controls/gauge.h"
#include "filelist/three_dimensional_controls.h"
#include "floppy/disk_transfer.h"
#include "resources/dialog_units.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

#include <QLabel>

namespace {

const DialogTemplate& diskTemplate() {
    // The template is part of the program; a build without it still gets a dialog.
    static const DialogTemplate missing{dialogDisk, "", {30, 30, 130, 92}, "MS Sans Serif", 8, {}};
    const DialogTemplate* found = findDialogTemplate(dialogDisk);
    return found ? *found : missing;
}

} // namespace

DiskDialog::DiskDialog(QWidget* owner) : TemplateDialog(diskTemplate(), owner) {
    setObjectName(QString::fromLatin1(dialogDisk));
    setModal(false);
    setSizeGripEnabled(false);
    const DialogTemplate& dialog = diskTemplate();
    bar = new Gauge(this);
    bar->setObjectName(QStringLiteral("gauge"));
    // The gauge's frame follows the look of the dialogs.
    bar->setThreeDimensional(ctl3dLoaded());
    if (const DialogControl* place = findDialogControl(dialog, controlDiskGauge)) {
        DialogBaseUnits units = dialogBaseUnits(QFontMetrics(font()));
        bar->setGeometry(dialogUnitsToPixels(place->rect, units));
    }
}

QString DiskDialog::lineText(int id) const {
    auto* label = qobject_cast<QLabel*>(control(id));
    return label ? label->text() : QString();
}

void DiskDialog::showDrive(char letter) {
    setControlText(controlDiskDrive,
                   QString::fromStdString(formatString(stringDriveLetter, std::string(1, letter))));
}

void DiskDialog::reject() {
    // Not QDialog::reject: the dialog stays up, showing where the transfer stopped,
    // until the transfer takes it down.
    stopRequested = 1;
}
