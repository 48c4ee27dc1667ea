// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/commands.h"

#include "controls/message_box.h"
#include "controls/toolbar.h"
#include "controls/wait_cursor.h"
#include "filelist/file_list_view.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "platform/host_file.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/about_box.h"
#include "shell/gui/capacity_dialog.h"
#include "shell/gui/file_commands.h"
#include "shell/gui/font_description.h"
#include "shell/gui/gui_questions.h"
#include "shell/gui/image_lock.h"
#include "shell/gui/main_window.h"
#include "shell/gui/prompts.h"
#include "shell/gui/transfer_commands.h"
#include "shell/settings.h"

#include <QFontDialog>

namespace {

// Runs a long operation under the wait cursor.
template <typename Operation> auto withWaitCursor(Operation operation) {
    // This local lives until operation() has returned, so its scope covers the whole call, whose
    // result is passed on.
    WaitCursor waiting;
    return operation();
}

// Shows the message itself when there is no image, so a caller only has to give up on false.
bool needsImage(QWidget* owner) {
    if (theImage.isPresent()) return true;
    showNeedImage(owner);
    return false;
}

void openCommand(MainWindow& window) {
    // Asked before anything is touched: what follows replaces the image in memory, and a cancel or
    // a failed save must leave it as it is.
    if (!promptSaveChanges(window)) return;
    std::string path;
    if (!askImageFileToOpen(&window, window.state().imageFileName, path)) return;
    // The read record belongs to the image about to be replaced. Kept, it could be written beside
    // the next image by a later save.
    forgetReadRecord();
    uint32_t loaded = withWaitCursor([&] {
        uint32_t result = loadImageFile(theImage, path);
        // Refreshed whether or not the load succeeded, so that the list follows what theImage
        // holds now.
        window.refreshFileList();
        return result;
    });
    if (loaded) {
        window.setImageTitle(absoluteHostPath(path).c_str());
    } else {
        window.setImageTitle(nullptr);
        showMessageFormatted(&window, stringErrorReadingFile, 0, QMessageBox::Ok, path);
    }
    window.state().modified = false;
}

void closeImageCommand(MainWindow& window) {
    if (!promptSaveChanges(window)) return;
    forgetReadRecord();
    // The image is emptied before the list is refreshed, so that the refresh no longer finds its
    // files.
    theImage.clear();
    window.setImageTitle(nullptr);
    window.refreshFileList();
    window.state().modified = false;
}

void newCommand(MainWindow& window) {
    if (!promptSaveChanges(window)) return;
    uint32_t row = runCapacityDialog(&window);
    // A cancel here comes before anything is dropped: the old image, its record and its modified
    // flag all stay.
    if (row == capacityCancelled) return;
    forgetReadRecord();
    uint32_t built = withWaitCursor([&] { return newImage(theImage, row); });
    window.refreshFileList();
    // An image just built has no file yet and gets an empty title; a null title is what closing an
    // image sets, for no image at all.
    window.setImageTitle(built ? "" : nullptr);
    window.state().modified = false;
}

void sortCommand(MainWindow& window, uint16_t id) {
    Toolbar* toolbar = window.toolbar();
    // Counts on the sort commands having consecutive ids from name to date. All the buttons are
    // raised here, and the chosen one alone is pressed after the loop.
    for (uint16_t other = commandSortByName; other <= commandSortByDate; ++other) {
        window.checkMenuItem(other, other == id);
        toolbar->setButtonState(other, buttonUp);
    }
    toolbar->setButtonState(id, buttonDown);
    // The key must be set before the refresh, which otherwise would run with the old order.
    window.fileList().setSortKey(sortKeyOfCommand(id));
    window.refreshFileList();
}

void driveCommand(MainWindow& window, uint16_t id) {
    for (uint16_t other = commandUseDriveA; other <= commandUseDriveB; ++other) {
        window.checkMenuItem(other, other == id);
        // The drive buttons follow the menu too, as the sort buttons do.
        window.toolbar()->setButtonState(other, other == id ? buttonDown : buttonUp);
    }
    // The drive number is the distance from the first drive command: commandUseDriveA gives 0, and
    // the next id gives 1. Another id would give a meaningless number, so the dispatcher passes
    // only the drive commands.
    window.state().currentDrive = uint8_t(id - commandUseDriveA);
}

// The Font... command: the list's font is the settings' to keep.
void fontCommand(MainWindow& window) {
    bool chosen = false;
    QFont font = QFontDialog::getFont(&chosen, window.fileList().listFont(), &window);
    if (!chosen) return;
    // The old description is handed over along with the new font, and the result replaces it in
    // the settings.
    settings.listFontDescription = descriptionFromFont(font, settings.listFontDescription);
    // The list gets the font rebuilt from the stored description, not the dialog's own, so what is
    // shown is what the settings can bring back.
    window.fileList().setListFont(fontFromDescription(settings.listFontDescription));
    window.loadListMetrics();
}

// The error message of a failed save, with its cause.
void showSaveFailure(MainWindow& window, const std::string& path, const Result& saved) {
    showMessageText(&window,
                    formatString(stringErrorWritingFile, path) + ": " + failureText(saved) + ".", 0,
                    QMessageBox::Ok);
}

// True only once the image is written. Every question comes before the write, so giving up at one
// of them changes no file and leaves the image marked as modified.
bool saveAsCommand(MainWindow& window) {
    if (!needsImage(&window)) return false;
    std::string path;
    if (!askImageFileToSave(&window, window.state().imageFileName, path)) return false;
    // The image, its map and its log describe one read: none is saved over files that
    // were not meant to be replaced.
    if (!mayReplaceReadRecordBeside(window, path)) return false;
    // The last save option is false for a path just asked for, and true in saveCommand, which
    // writes to the file the image already has.
    Result saved = withWaitCursor([&] {
        return writeImageFile(theImage, path, settings.truncateImage,
                              imageSaveOptions(window.state(), path, false));
    });
    if (!saved) {
        showSaveFailure(window, path, saved);
        return false;
    }
    // Reached only after the image itself was written, so a failed save leaves no new record
    // beside it.
    writeReadRecordBeside(window, path);
    window.setImageTitle(absoluteHostPath(path).c_str());
    window.state().modified = false;
    return true;
}

} // namespace

bool saveCommand(MainWindow& window) {
    if (!needsImage(&window)) return false;
    // An image without a file name goes through Save As, whose answer is passed on: a cancelled
    // file question counts as not saved.
    if (window.state().imageFileName.empty()) return saveAsCommand(window);
    std::string path = window.state().imageFileName;
    Result saved = withWaitCursor([&] {
        return writeImageFile(theImage, path, settings.truncateImage,
                              imageSaveOptions(window.state(), path, true));
    });
    if (!saved) {
        showSaveFailure(window, path, saved);
        // The title is emptied but modified is not cleared, so the changes still count as unsaved
        // and the next close or open asks again.
        window.setImageTitle("");
        return false;
    }
    writeReadRecordBeside(window, path);
    rememberImageFile(window.state());
    window.state().modified = false;
    return true;
}

bool promptSaveChanges(MainWindow& window) {
    if (!window.state().modified) return true;
    switch (showMessage(&window, stringSaveBeforeClosing, stringSaveBeforeClosingCaption,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    // No leaves modified set; the commands that go on to replace the image clear it themselves.
    case QMessageBox::No:
        return true;
    case QMessageBox::Yes:
        // Yes is only as good as the save: when it fails or its file question is cancelled, the
        // caller must not go on.
        return saveCommand(window);
    default:
        return false;
    }
}

// Takes the same steps as openCommand in the same order, but shows no message for a failed load:
// the caller learns of it from the result. An empty path is refused before the user is asked
// anything.
bool openImageFile(MainWindow& window, const std::string& path) {
    if (path.empty()) return false;
    if (!promptSaveChanges(window)) return false;
    forgetReadRecord();
    uint32_t loaded = withWaitCursor([&] {
        uint32_t result = loadImageFile(theImage, path);
        window.refreshFileList();
        return result;
    });
    window.setImageTitle(loaded ? absoluteHostPath(path).c_str() : nullptr);
    window.state().modified = false;
    return loaded != 0;
}

void dispatchCommand(MainWindow& window, uint16_t id) {
    // A disk transfer is running (it disables the window): no second command, whatever
    // way it came.
    if (!window.isEnabled()) return;
    QWidget* owner = &window;
    switch (id) {
    case commandNew:
        newCommand(window);
        break;
    case commandOpen:
        openCommand(window);
        break;
    case commandSave:
        saveCommand(window);
        break;
    case commandSaveAs:
        saveAsCommand(window);
        break;
    case commandQuit:
        window.close();
        break;
    case commandCloseImage:
        closeImageCommand(window);
        break;
    case commandAbout:
        runAboutBox(owner);
        break;
    case commandFont:
        fontCommand(window);
        break;
    case commandPreference:
        preferencesCommand(window);
        break;
    case commandSelect:
        selectCommand(window);
        break;
    case commandExtract:
        extractFiles(window, true, false);
        break;
    case commandExtractAs:
        extractFiles(window, true, true);
        break;
    case commandInject:
        injectFilesCommand(window);
        break;
    case commandCreateDirectory:
        createDirectoryCommand(window);
        break;
    case commandSortByName:
    case commandSortByType:
    case commandSortBySize:
    case commandSortByDate:
        sortCommand(window, id);
        break;
    case commandUseDriveA:
    case commandUseDriveB:
        driveCommand(window, id);
        break;
    case commandIndex:
        window.showHelp();
        break;
    case commandReadDisk:
        readDiskCommand(window);
        break;
    case commandWriteDisk:
        // Writing, formatting and comparing work from the image in memory, so they are stopped
        // here without one. Reading a disk is not, as it can start with no image.
        if (needsImage(owner)) writeDiskCommand(window, false);
        break;
    case commandFormatAndWriteDisk:
        if (needsImage(owner)) writeDiskCommand(window, true);
        break;
    case commandCompareDisk:
        if (needsImage(owner)) compareDiskCommand(window);
        break;
    default:
        break;
    }
    // Reached after every command, even one cancelled or unknown, because the lock depends on the
    // state the command left behind. Only the disabled window above returns before it.
    holdImageLockWhileChanged(window.state());
}
