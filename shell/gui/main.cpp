// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane: the desktop program. Everything after the program name on the command line
// is one image path (blanks included), opened at start-up; only "--help" or "--version"
// alone are answered instead (an image of that name opens as ./--help).

#include "filelist/three_dimensional_controls.h"
#include "platform/version.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

#include <QApplication>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char noDisplayLine[] = "no display: set DISPLAY or use quorvane-cli\n";

std::string commandLineAfterProgramName(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Qt's own platforms that need a display server; offscreen, minimal and the like do not.
bool platformNeedsDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || platform[0] == '\0') return true;
    return std::strncmp(platform, "xcb", 3) == 0 || std::strncmp(platform, "wayland", 7) == 0;
}

// Without a display server Qt ends the program with an abort. While the application is
// made, its messages are held back: a fatal one says instead, in one line, what is
// missing; otherwise they are passed on once it stands.
struct HeldMessage {
    QtMsgType type;
    QString text;
};
QList<HeldMessage> heldMessages;
void holdStartUpMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        ssize_t written = ::write(STDERR_FILENO, noDisplayLine, sizeof noDisplayLine - 1);
        (void)written;
        std::_Exit(1);
    }
    heldMessages.append({type, message});
}
void passHeldMessagesOn(QtMessageHandler handler) {
    for (const HeldMessage& held : heldMessages) {
        if (handler != nullptr)
            handler(held.type, QMessageLogContext(), held.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(held.text));
    }
    heldMessages.clear();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: quorvane [IMAGE]\n"
                    "Opens IMAGE, a floppy image file (everything after the program name is "
                    "one path,\nblanks included), in the Quorvane window.\n\n"
                    "  --help     show this help and exit\n"
                    "  --version  show the version and exit\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quorvane %s\n", QUORVANE_VERSION);
        return 0;
    }
    if (platformNeedsDisplay() && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        std::fputs(noDisplayLine, stderr);
        return 1;
    }
    loadSettings();
    const std::string imagePath = commandLineAfterProgramName(argc, argv);
    // Qt sees only the program name, so that no part of an image path is taken for one of
    // its options; the platform and the like are chosen with its environment variables.
    int qtArgumentCount = 1;
    QtMessageHandler previous = qInstallMessageHandler(holdStartUpMessage);
    QApplication application(qtArgumentCount, argv);
    qInstallMessageHandler(previous);
    passHeldMessagesOn(previous);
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
