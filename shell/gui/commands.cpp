#include "shell/gui/commands.h"

#include "controls/toolbar.h"
#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "image/image_file.h"
#include "image/memory_image.h"
#include "platform/host_file.h"
#include "resources/resource_ids.h"
#include "shell/gui/about_box.h"
#include "shell/gui/capacity_dialog.h"
#include "shell/gui/gui_questions.h"
#include "shell/gui/help_window.h"
#include "shell/gui/main_window.h"
#include "shell/gui/prompts.h"
#include "shell/gui/shell_state.h"
#include "shell/settings.h"

namespace {

// Runs a long operation under the wait cursor.
template <typename Operation>
auto withWaitCursor(Operation operation) {
    setWaitCursor(true);
    auto result = operation();
    setWaitCursor(false);
    return result;
}

bool needsImage(QWidget* owner) {
    if (theImage.imagePresent) return true;
    showNeedImage(owner);
    return false;
}

void openCommand(QWidget* owner) {
    if (!promptSaveChanges(owner)) return;
    std::string path;
    if (!askImageFileToOpen(owner, path)) return;
    uint32_t loaded = withWaitCursor([&] {
        uint32_t result = loadImageFile(theImage, path);
        refreshFileList();
        return result;
    });
    if (loaded) {
        setImageTitle(absoluteHostPath(path).c_str());
    } else {
        setImageTitle(nullptr);
        showMessageFormatted(owner, stringErrorReadingFile, 0, QMessageBox::Ok, path);
    }
    shellState.modified = false;
}

void closeImageCommand(QWidget* owner) {
    if (!promptSaveChanges(owner)) return;
    theImage.clear();
    setImageTitle(nullptr);
    refreshFileList();
    shellState.modified = false;
}

void newCommand(QWidget* owner) {
    if (!promptSaveChanges(owner)) return;
    uint32_t row = runCapacityDialog(owner);
    if (row == capacityCancelled) return;
    uint32_t built = withWaitCursor([&] { return theImage.newImage(row); });
    refreshFileList();
    setImageTitle(built ? "" : nullptr);
    shellState.modified = false;
}

void sortCommand(uint16_t id) {
    auto* window = shellState.mainWindow;
    for (uint16_t other = commandSortByName; other <= commandSortByDate; ++other) {
        if (window) window->checkMenuItem(other, other == id);
        if (shellState.toolbarWindow) shellState.toolbarWindow->setButtonState(other, buttonUp);
    }
    if (shellState.toolbarWindow) shellState.toolbarWindow->setButtonState(id, buttonDown);
    fileListView.sortKey = sortKeyOfCommand(id);
    refreshFileList();
}

void driveCommand(uint16_t id) {
    auto* window = shellState.mainWindow;
    for (uint16_t other = commandUseDriveA; other <= commandUseDriveB; ++other) {
        if (window) window->checkMenuItem(other, other == id);
        // The drive buttons follow the menu too, as the sort buttons do.
        if (shellState.toolbarWindow)
            shellState.toolbarWindow->setButtonState(other, other == id ? buttonDown : buttonUp);
    }
    shellState.currentDrive = uint8_t(id - commandUseDriveA);
}

}  // namespace

bool saveAsCommand(QWidget* owner) {
    if (!needsImage(owner)) return false;
    std::string path;
    if (!askImageFileToSave(owner, path)) return false;
    uint32_t saved =
        withWaitCursor([&] { return saveImageFile(theImage, path, settings.truncateImage); });
    if (!saved) {
        showMessageFormatted(owner, stringErrorWritingFile, 0, QMessageBox::Ok, path);
        return false;
    }
    setImageTitle(absoluteHostPath(path).c_str());
    shellState.modified = false;
    return true;
}

bool saveCommand(QWidget* owner) {
    if (!needsImage(owner)) return false;
    if (shellState.imageFileName.empty()) return saveAsCommand(owner);
    std::string path = shellState.imageFileName;
    uint32_t saved =
        withWaitCursor([&] { return saveImageFile(theImage, path, settings.truncateImage); });
    if (!saved) {
        showMessageFormatted(owner, stringErrorWritingFile, 0, QMessageBox::Ok, path);
        setImageTitle("");
        return false;
    }
    shellState.modified = false;
    return true;
}

bool openImageFile(QWidget* owner, const std::string& path) {
    if (path.empty()) return false;
    if (!promptSaveChanges(owner)) return false;
    uint32_t loaded = withWaitCursor([&] {
        uint32_t result = loadImageFile(theImage, path);
        refreshFileList();
        return result;
    });
    setImageTitle(loaded ? absoluteHostPath(path).c_str() : nullptr);
    shellState.modified = false;
    return loaded != 0;
}

uint32_t extractSelectedEntries(QWidget* owner) {
    if (!needsImage(owner)) return 0;
    if (fileListView.entries.empty()) return 0;
    MessageBoxQuestions questions(owner);
    // Copies: extracting a directory walks the tree, the list stays as it is.
    std::vector<FileEntry> entries = fileListView.entries;
    bool anySelected = false;
    for (const FileEntry& entry : entries) anySelected |= entry.selected != 0;
    setWaitCursor(true);
    for (const FileEntry& entry : entries) {
        if (anySelected && !entry.selected) continue;
        theImage.extractEntry(questions, entry, settings.extractPath, settings.extractMethod);
    }
    setWaitCursor(false);
    return 1;
}

void dispatchCommand(QWidget* owner, uint16_t id) {
    switch (id) {
    case commandNew: newCommand(owner); break;
    case commandOpen: openCommand(owner); break;
    case commandSave: saveCommand(owner); break;
    case commandSaveAs: saveAsCommand(owner); break;
    case commandQuit:
        if (shellState.mainWindow) shellState.mainWindow->close();
        break;
    case commandCloseImage: closeImageCommand(owner); break;
    case commandAbout: runAboutBox(owner); break;
    case commandFont: chooseListFont(owner); break;
    case commandExtract: extractSelectedEntries(owner); break;
    case commandSortByName:
    case commandSortByType:
    case commandSortBySize:
    case commandSortByDate: sortCommand(id); break;
    case commandUseDriveA:
    case commandUseDriveB: driveCommand(id); break;
    case commandIndex: showHelp(owner, HelpRequest::Index); break;
    // Commands whose dialogs are not built yet: the disk transfers (110 to 113), the
    // Preferences, Select, Extract as, Inject and Create directory dialogs.
    case commandWriteDisk:
    case commandFormatAndWriteDisk:
    case commandCompareDisk:
    case commandSelect:
    case commandExtractAs:
    case commandInject:
    case commandCreateDirectory:
        needsImage(owner);
        break;
    default: break;
    }
}
