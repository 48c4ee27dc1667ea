// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "IDD_DDLIST": chooses a host folder. The drive box lists the mounted file systems
// (picture of their kind, mount point, label); the folder list shows the path from the
// root down to the current folder as open folders, the current one shaded, then its
// subfolders as closed folders; a double click goes there. Make... creates a folder in
// the current one. The dialog browses by path and never changes the process's working
// directory, on which relative image paths depend. Names that are not valid UTF-8 or
// hold control characters are shown with '_' in their place and still entered by their
// own bytes.

#include "platform/mounts.h"
#include "shell/gui/template_dialog.h"

#include <string>
#include <vector>

class QComboBox;
class QListWidget;

class DirectoryBrowser : public TemplateDialog {
    Q_OBJECT
  public:
    // Kinds of the folder list's items, as the pictures of DRIVES number them plus 5.
    static constexpr int subfolderKind = 10;
    static constexpr int pathKind = 11;
    static constexpr int currentKind = 12;
    static constexpr int kindRole = Qt::UserRole;
    static constexpr int depthRole = Qt::UserRole + 1;
    static constexpr int pathRole = Qt::UserRole + 2; // the item's folder, as bytes

    // Starts in startPath, or in its nearest folder that exists.
    DirectoryBrowser(const std::string& startPath, QWidget* owner);

    const std::string& currentFolder() const { return current; }
    QComboBox* driveBox() const;
    QListWidget* folderList() const;
    // Goes to a folder that can be listed; false (nothing changed) otherwise.
    bool enterFolder(const std::string& path);
    // What a double click on a row of the folder list does.
    void openFolderRow(int row);
    // Make...: asks a name, creates the folder in the current one and selects it there.
    void makeFolder();
    // Replaces the mounts the drive box lists (tests give their own).
    void setMounts(std::vector<MountedFileSystem> list);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fillDriveList();
    void fillDirList();
    void selectDriveOfCurrentFolder();
    void chooseDrive(int index);

    std::string current;
    std::vector<MountedFileSystem> mounts;
    int shownDrive = -1;
};

// Runs the browser from path; true, with path replaced by the chosen folder, after OK.
bool browseDirectory(QWidget* owner, std::string& path);

// A host name or path as text to show: invalid UTF-8 and control characters become '_'.
QString displayableHostText(const std::string& bytes);
