// quorvane: the desktop program. Everything after the program name on the command line
// is one image path (blanks included), opened at start-up.

#include "filelist/three_dimensional_controls.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

#include <QApplication>
#include <string>

namespace {

std::string commandLineAfterProgramName(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    loadSettings();
    const std::string imagePath = commandLineAfterProgramName(argc, argv);
    // Qt sees only the program name, so that no part of an image path is taken for one of
    // its options; the platform and the like are chosen with its environment variables.
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    // The three-dimensional look of the dialogs, when the user allows it and Qt has it.
    if (settings.useCtl3d) ctl3dRegister();
    ctl3dAutoSubclass();
    MainWindow* window = new MainWindow(imagePath);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    int status = QApplication::exec();
    ctl3dUnregister();
    return status;
}
