// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/open_image_dialog.h"

#include <QFileInfo>

namespace {

const QString defaultExtension = QStringLiteral("IMA");

} // namespace

QString pathWithDefaultExtension(const QString& typed, const QString& extension) {
    QFileInfo info(typed);
    if (typed.isEmpty() || info.exists() || info.fileName().contains(QLatin1Char('.')))
        return typed;
    QString extended = typed + QLatin1Char('.') + extension;
    return QFileInfo::exists(extended) ? extended : typed;
}

OpenImageDialog::OpenImageDialog(QWidget* owner) : QFileDialog(owner) {
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    // No default suffix: the dialog would add it to every name without a dot, even to
    // one that names an existing file. accept() adds it only where it is needed.
}

void OpenImageDialog::accept() {
    const QStringList chosen = selectedFiles();
    withExtension.clear();
    if (acceptMode() == QFileDialog::AcceptOpen && chosen.size() == 1) {
        QString resolved = pathWithDefaultExtension(chosen.first(), defaultExtension);
        if (resolved != chosen.first()) {
            // The file dialog would look for the name as typed and not find it.
            withExtension = resolved;
            QDialog::accept();
            return;
        }
    }
    QFileDialog::accept();
}

QString OpenImageDialog::chosenFile() const {
    return withExtension.isEmpty() ? selectedFiles().value(0) : withExtension;
}
