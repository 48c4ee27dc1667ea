// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Open dialog of image files. A typed name opens the file of that name when there is
// one, with or without an extension; only a name that names no file gets the default
// extension ("DISK" opens "DISK", or "DISK.IMA" when there is no "DISK").

#include <QFileDialog>
#include <QString>

class OpenImageDialog : public QFileDialog {
    Q_OBJECT
  public:
    explicit OpenImageDialog(QWidget* owner);
    // The file chosen, once the dialog was accepted.
    QString chosenFile() const;

  protected:
    void accept() override;

  private:
    QString withExtension; // the typed name with the default extension, when it needed one
};

// The file a typed path stands for: the path itself when it exists or its name has an
// extension; otherwise the path with ".extension" when that file exists; else the path.
QString pathWithDefaultExtension(const QString& typed, const QString& extension);
