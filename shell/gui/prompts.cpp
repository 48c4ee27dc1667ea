// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/prompts.h"

#include "controls/message_box.h"
#include "filelist/three_dimensional_controls.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/open_image_dialog.h"

#include <QFileDialog>

// Asks the user for image files and turns a filter string into the list QFileDialog takes. Opening
// and saving share one routine, which builds an OpenImageDialog and switches it to save mode when
// needed; the dialog's own accept() then leaves names to QFileDialog. The path goes into the
// caller's string, and the result tells whether there is one.
void showNeedImage(QWidget* owner) { showMessage(owner, stringNeedImage, 0, QMessageBox::Ok); }

// "Image (*.IM?)|*.IM?|All (*.*)|*.*|" splits into five parts, the last empty; the loop takes the
// pairs at 0 and 2 and gives "Image (*.IM?)" and "All (*)". A text without a partner is dropped.
QStringList fileDialogFilters(const char* pairs) {
    QStringList parts = QString::fromUtf8(pairs).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        QString patterns = parts[i + 1];
        // On this system "*.*" would hide files without a dot; "*" means all files.
        if (patterns == QLatin1String("*.*")) patterns = QStringLiteral("*");
        qsizetype open = text.lastIndexOf(QLatin1Char('('));
        // Cuts the patterns already written in the text, since they are appended again below; a
        // text that begins with the parenthesis stays whole.
        if (open > 0) text = text.left(open).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(text, patterns);
    }
    return filters;
}

namespace {

bool runImageFileDialog(QWidget* owner, const std::string& currentFile, std::string& path,
                        bool saving) {
    // Opening adds the default extension only to a name that names no file.
    OpenImageDialog dialog(owner);
    if (Ctl3dHook hook = ctl3dHook()) hook(&dialog);
    dialog.setNameFilters(
        fileDialogFilters(loadString(saving ? stringSaveImageFilter : stringOpenImageFilter)));
    if (saving) {
        dialog.setDefaultSuffix(QStringLiteral("IMA"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!currentFile.empty())
        dialog.setDirectory(QFileInfo(QString::fromStdString(currentFile)).absolutePath());
    // Cleared before the dialog runs, so a cancelled prompt leaves an empty path. currentFile is
    // not read after this point, so both parameters may be the same string.
    path.clear();
    if (dialog.exec() != QDialog::Accepted || dialog.chosenFile().isEmpty()) return false;
    path = dialog.chosenFile().toStdString();
    return !path.empty();
}

} // namespace

bool askImageFileToOpen(QWidget* owner, const std::string& currentFile, std::string& path) {
    return runImageFileDialog(owner, currentFile, path, false);
}

bool askImageFileToSave(QWidget* owner, const std::string& currentFile, std::string& path) {
    return runImageFileDialog(owner, currentFile, path, true);
}
