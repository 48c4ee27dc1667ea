#include "shell/gui/file_commands.h"

#include "controls/message_box.h"
#include "controls/wait_cursor.h"
#include "filelist/file_list_view.h"
#include "image/memory_image.h"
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

bool needsImage(QWidget* owner) {
    if (theImage.imagePresent) return true;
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

}  // namespace

void preferencesCommand(MainWindow& window) { runPreferencesDialog(&window, settings); }

void selectCommand(MainWindow& window) {
    if (!needsImage(&window)) return;
    runSelectDialog(&window, window.fileList(), [&window] { window.updateStatusPanel(); });
    window.updateStatusPanel();
}

bool extractFiles(MainWindow& window, bool useSavedMethod, bool showDialog,
                  std::vector<std::string>* extracted) {
    if (!needsImage(&window)) return false;
    if (window.fileList().entries().empty()) return false;
    if (showDialog && !runExtractDialog(&window, settings)) return false;
    ExtractMethod method = useSavedMethod ? settings.extractMethod : ExtractMethod::NONE;
    MessageBoxQuestions questions(&window);
    // Copies: extracting a directory walks the tree, the list stays as it is.
    std::vector<FileEntry> entries = window.fileList().entries();
    bool anySelected = false;
    for (const FileEntry& entry : entries) anySelected |= entry.selected != 0;
    WaitCursor waiting;
    for (const FileEntry& entry : entries) {
        if (anySelected && !entry.selected) continue;
        uint32_t done = theImage.extractEntry(questions, entry, settings.extractPath, method);
        if (done && extracted && !entry.isDirectory)
            extracted->push_back(absoluteHostPath(
                joinHostPath(settings.extractPath, theImage.hostNameOfNode(entry.nodeIndex))));
    }
    return true;
}

bool injectFilesCommand(MainWindow& window) {
    if (!needsImage(&window)) return false;
    QStringList files = askFilesToInject(&window);
    if (files.isEmpty()) return false;
    // One file: its failure is told with OK; of several, Cancel stops the rest.
    QMessageBox::StandardButtons buttons =
        files.size() == 1 ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel;
    for (const QString& file : files) {
        std::string path = file.toStdString();
        uint32_t injected = 0;
        {
            WaitCursor waiting;
            injected = theImage.injectFile(path);
        }
        if (injected) {
            window.state().modified = true;
            continue;
        }
        if (showMessageFormatted(&window, stringCannotInject, 0, buttons, path) == QMessageBox::Cancel)
            break;
    }
    window.refreshFileList();
    return true;
}

bool createDirectoryCommand(MainWindow& window) {
    if (!needsImage(&window)) return false;
    QString name;
    if (!askDirectoryName(&window, name)) return false;
    std::string typed = name.toStdString();
    if (!theImage.makeDirectory(typed)) {
        showMessageFormatted(&window, stringCannotCreateDirectory, 0, QMessageBox::Ok, typed);
        return false;
    }
    window.refreshFileList();
    window.state().modified = true;
    return true;
}
