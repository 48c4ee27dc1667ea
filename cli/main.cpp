// quorvane-cli: the core of Quorvane for scripts and batch work.

#include "cli/cli_common.h"
#include "platform/version.h"

#include <cstdio>
#include <cstring>

namespace {

void printHelp(FILE* out) {
    std::fprintf(out, "usage: quorvane-cli COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const CliCommand& command : registeredCommands())
        std::fprintf(out, "  %-10s %s\n  %-10s   %s\n", command.name, command.usage, "",
                     command.summary);
    std::fprintf(out,
                 "\noptions:\n  --help     these commands (COMMAND --help: the options of one)\n"
                 "  --version  the version of quorvane-cli\n"
                 "  --         after the command: ends its options, so that a name after\n"
                 "             it may start with a dash\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        printHelp(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("quorvane-cli %s\n", QUORVANE_VERSION);
        return 0;
    }
    for (const CliCommand& command : registeredCommands()) {
        if (std::strcmp(command.name, argv[1]) != 0) continue;
        std::vector<std::string> arguments(argv + 2, argv + argc);
        // Every command answers --help and -h alike, wherever they stand before a "--",
        // so that no command takes them for a file name.
        for (const std::string& a : arguments) {
            if (a == "--") break;
            if ((a == "--help" || a == "-h") && !command.printsOwnHelp) {
                printCommandHelp(command, stdout);
                return 0;
            }
        }
        return command.run(arguments);
    }
    std::fprintf(stderr, "quorvane-cli: unknown command \"%s\" (try --help)\n", argv[1]);
    return 2;
}
