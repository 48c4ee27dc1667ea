// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/file_commands.h"

#include "controls/message_box.h"
#include "controls/wait_cursor.h"
#include "filelist/file_list_view.h"
#include "image/directory_create.h"
#include "image/extract.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/name_change.h"
#include "platform/host_file.h"
#include "platform/host_names.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/create_directory_dialog.h"
#include "shell/gui/extract_dialog.h"
#include "shell/gui/gui_questions.h"
#include "shell/gui/main_window.h"
#include "shell/gui/preferences_dialog.h"
#include "shell/gui/prompts.h"
#include "shell/gui/select_dialog.h"
#include "shell/settings.h"

#include <QFileDialog>

namespace {

// Runs the window's commands on the shared theImage, with choices taken from dialogs and from
// settings. The commands that work on the image pass needsImage first, which tells the user and
// stops them when none is present. Extraction hands copies of the list's entries to
// extractEntries; injection and directory creation change the image, then bring the modified flag
// and the file list up to date. Failures are shown with the text of their Result.
bool needsImage(QWidget* owner) {
    if (theImage.isPresent()) return true;
    showNeedImage(owner);
    return false;
}

// The host files to inject, chosen in one dialog; empty when it was cancelled.
QStringList askFilesToInject(QWidget* owner) {
    QFileDialog dialog(owner, QString::fromUtf8(loadString(stringInjectTitle)));
    dialog.setNameFilters(fileDialogFilters(loadString(stringInjectFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

} // namespace

void preferencesCommand(MainWindow& window) {
    if (!runPreferencesDialog(&window, settings)) return;
    // The list shows the names the setting asks for from now on.
    if (window.fileList().longNames() != settings.longNames) {
        window.fileList().setLongNames(settings.longNames);
        window.refreshFileList();
    }
}

void selectCommand(MainWindow& window) {
    if (!needsImage(&window)) return;
    runSelectDialog(&window, window.fileList(), [&window] { window.updateStatusPanel(); });
    // Updated once more after the dialog returns, so the panel matches the final selection however
    // the dialog ended.
    window.updateStatusPanel();
}

bool extractFiles(MainWindow& window, bool useSavedMethod, bool showDialog,
                  std::vector<std::string>* extracted) {
    if (!needsImage(&window)) return false;
    if (window.fileList().entries().empty()) return false;
    if (showDialog && !runExtractDialog(&window, settings)) return false;
    // Read after the dialog, which may just have stored another method. Without useSavedMethod the
    // stored one is ignored.
    ExtractMethod method = useSavedMethod ? settings.extractMethod : ExtractMethod::NONE;
    MessageBoxQuestions questions(&window);
    // Copies: extracting a directory walks the tree, the list stays as it is.
    std::vector<FileEntry> entries = window.fileList().entries();
    // A first pass finds out whether anything is selected, because no selection means everything:
    // of five entries with two selected, two are chosen; with none selected, all five are.
    bool anySelected = false;
    for (const FileEntry& entry : entries)
        anySelected |= entry.selected != 0;
    WaitCursor waiting;
    std::vector<FileEntry> chosen;
    for (const FileEntry& entry : entries)
        if (!anySelected || entry.selected) chosen.push_back(entry);
    // done runs parallel to chosen, one flag for each entry in the same order; the loop at the end
    // relies on that.
    std::vector<bool> done =
        extractEntries(theImage, questions, chosen,
                       ExtractOptions{settings.extractPath, method, settings.longNames});
    // What could not be read of the directories walked is told once, after the rest.
    if (method != ExtractMethod::NONE) {
        std::vector<DamagedDirectory> unread = theImage.tree().damagedAmong(chosen);
        if (!unread.empty()) {
            std::string text = unread.size() == 1 ? std::string("1 directory could not be read:")
                                                  : std::to_string(unread.size()) +
                                                        " directories could not be read:";
            for (const DamagedDirectory& directory : unread)
                text += "\n" + (settings.longNames ? directory.givenPath : directory.path) + ": " +
                        directory.reason;
            showMessageText(&window, text, 0, QMessageBox::Ok);
        }
    }
    // A null extracted ends the loop before its first step.
    for (size_t i = 0; extracted && i < chosen.size(); ++i) {
        // Only the chosen entries themselves are reported. Directories are passed over even when
        // they were extracted, and files found inside them are not added.
        if (!done[i] || chosen[i].isDirectory) continue;
        extracted->push_back(absoluteHostPath(
            joinHostPath(settings.extractPath,
                         theImage.tree().hostNameOf(chosen[i].nodeIndex, settings.longNames))));
    }
    // Means that extraction was attempted; single entries may still have failed.
    return true;
}

bool injectFilesCommand(MainWindow& window) {
    if (!needsImage(&window)) return false;
    QStringList files = askFilesToInject(&window);
    if (files.isEmpty()) return false;
    // One file: its failure is told with OK; of several, Cancel stops the rest.
    QMessageBox::StandardButtons buttons =
        files.size() == 1 ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel;
    // One Injection serves the whole batch, and long names follow the setting as it was when the
    // command started.
    Injection injection(theImage, settings.longNames);
    std::string changes;
    for (const QString& file : files) {
        std::string path = file.toStdString();
        Result injected;
        EntryName chosen;
        {
            // The wait cursor covers the injection alone and is gone before a failure message
            // opens.
            WaitCursor waiting;
            injected = injection.add(path, &chosen);
        }
        if (injected) {
            // Set at the first success, so a later failure or Cancel cannot leave a changed image
            // marked as unmodified.
            window.state().modified = true;
            // An empty change means there is nothing to tell about this file. The others are
            // joined with line breaks between them and none at the end.
            if (std::string change = nameChangeText(path, chosen, settings.longNames);
                !change.empty())
                changes += (changes.empty() ? "" : "\n") + change;
            continue;
        }
        // The message of the program, and what really stopped this file.
        std::string text = formatString(stringCannotInject, path) + ": " + failureText(injected);
        // Cancel keeps what was injected so far; the refresh and the message about names still
        // follow.
        if (showMessageText(&window, text, 0, buttons) == QMessageBox::Cancel) break;
    }
    window.refreshFileList();
    tellChangedNames(window, changes);
    // True even if every file failed; the failures have been shown one by one.
    return true;
}

void tellChangedNames(MainWindow& window, const std::string& changes) {
    if (changes.empty()) return;
    showMessageText(&window, "These files are in the image under other names:\n" + changes, 0,
                    QMessageBox::Ok);
}

bool createDirectoryCommand(MainWindow& window) {
    if (!needsImage(&window)) return false;
    QString name;
    if (!askDirectoryName(&window, name)) return false;
    std::string typed = name.toStdString();
    // On failure the command leaves before the refresh and the modified flag, so neither is
    // touched.
    if (Result made = makeDirectory(theImage, typed, settings.longNames); !made) {
        showMessageText(&window,
                        formatString(stringCannotCreateDirectory, typed) + ": " + failureText(made),
                        0, QMessageBox::Ok);
        return false;
    }
    window.refreshFileList();
    window.state().modified = true;
    return true;
}
