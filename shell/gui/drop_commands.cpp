// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/drop_commands.h"

#include "controls/message_box.h"
#include "controls/wait_cursor.h"
#include "image/image_file.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/name_change.h"
#include "platform/host_file.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/commands.h"
#include "shell/gui/file_commands.h"
#include "shell/gui/image_lock.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

namespace {

// Why a dropped item is no file to open or inject; empty for a host file.
std::string refusalOf(const DroppedFile& file) {
    switch (file.kind) {
    case DroppedFile::folder:
        return "it is a folder, and only files can be dropped";
    case DroppedFile::notLocal:
        return "it is not a file of this computer";
    case DroppedFile::notUtf8:
        return "its name is not valid UTF-8";
    case DroppedFile::hostFile:
        break;
    }
    return {};
}

std::string shownName(const DroppedFile& file) { return file.shown.toStdString(); }

// The save question comes first because the read puts the dropped image into theImage. False means
// either that the user stopped there or that the read failed.
bool openDroppedImage(MainWindow& window, const std::string& path) {
    if (!promptSaveChanges(window)) return false;
    Result loaded;
    {
        // The inner scope takes the wait cursor down before the error box can open.
        WaitCursor waiting;
        loaded = readImageFile(theImage, path);
        window.refreshFileList();
    }
    // After a failed read the window carries no image title, and the modified flag is cleared in
    // both cases.
    window.setImageTitle(loaded ? absoluteHostPath(path).c_str() : nullptr);
    window.state().modified = false;
    if (!loaded)
        showMessageText(
            &window, formatString(stringErrorReadingFile, path) + ": " + failureText(loaded) + ".",
            0, QMessageBox::Ok);
    return bool(loaded);
}

// With no image to inject into, the file was to be opened: say why it can't be.
void tellNotAnImage(MainWindow& window, const DroppedFile& file) {
    std::string cause = refusalOf(file);
    if (cause.empty()) {
        uint32_t headerLength = 0;
        // Called for the failure text of its Result; headerLength is only there to satisfy the
        // call.
        cause = failureText(locateBootSector(file.path, headerLength));
    }
    showMessageText(&window,
                    formatString(stringErrorReadingFile, shownName(file)) + ": " + cause + ".", 0,
                    QMessageBox::Ok);
}

void injectDroppedFiles(MainWindow& window, const std::vector<DroppedFile>& files) {
    // One file: its failure is told with OK; of several, Cancel stops the rest.
    QMessageBox::StandardButtons buttons =
        files.size() == 1 ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel;
    Injection injection(theImage, settings.longNames);
    std::string changes;
    for (const DroppedFile& file : files) {
        // Built before the outcome is known; a cause is appended and the text shown only if this
        // file fails.
        std::string message = formatString(stringCannotInject, shownName(file));
        if (std::string cause = refusalOf(file); !cause.empty()) {
            message += ": " + cause + ".";
        } else {
            Result injected;
            EntryName chosen;
            {
                WaitCursor waiting;
                injected = injection.add(file.path, &chosen);
            }
            if (injected) {
                // Done for each file rather than after the loop, so the flag and the lock are
                // already in place while the message box for a later file is open.
                window.state().modified = true;
                holdImageLockWhileChanged(window.state());
                if (std::string change = nameChangeText(file.path, chosen, settings.longNames);
                    !change.empty())
                    changes += (changes.empty() ? "" : "\n") + change;
                continue;
            }
            message += ": " + failureText(injected) + ".";
        }
        // Cancel ends the loop only: files injected before it stay in the image, and the refresh
        // and the list of changed names below still happen.
        if (showMessageText(&window, message, 0, buttons) == QMessageBox::Cancel) break;
    }
    window.refreshFileList();
    tellChangedNames(window, changes);
}

} // namespace

bool dropFiles(MainWindow& window, const std::vector<DroppedFile>& files) {
    if (files.empty()) return false;
    const DroppedFile& first = files.front();
    // With an image open, a drop of several files skips this test and is injected whole, even if
    // the first is itself an image. A single file, or any drop without an open image, has its
    // first file tested.
    if (files.size() == 1 || !theImage.isPresent()) {
        bool isImage = false;
        if (first.kind == DroppedFile::hostFile) {
            WaitCursor waiting;
            uint32_t headerLength = 0;
            isImage = findBootSector(first.path, headerLength) != 0;
        }
        if (isImage) return openDroppedImage(window, first.path);
        // Nothing to inject into: the first file was to be opened; the others are left.
        if (!theImage.isPresent()) {
            tellNotAnImage(window, first);
            return false;
        }
    }
    injectDroppedFiles(window, files);
    // Injecting reports false too, since the result only tells whether an image was opened.
    return false;
}

bool extractForDrop(MainWindow& window, std::vector<std::string>& hostPaths) {
    // The false makes extractFiles work with ExtractMethod::NONE, while the method picked in the
    // dialog is still stored in the settings.
    return extractFiles(window, false, true, &hostPaths);
}
