// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli: the core of Quorvane for scripts and batch work.

#include "cli/cli_common.h"
#include "platform/version.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void printHelp(FILE* out) {
    std::fprintf(out, "usage: quorvane-cli COMMAND [ARGUMENTS]\n\ncommands:\n");
    // Two blanks at least after the longest name: help2man takes a single blank as part of
    // the term, which ran format-write into the item before it in the manual.
    int width = 0;
    for (const CliCommand& command : registeredCommands())
        width = std::max(width, int(std::strlen(command.name)));
    for (const CliCommand& command : registeredCommands()) {
        if (!*command.usage) {
            std::fprintf(out, "  %-*s  %s\n", width, command.name, command.summary);
            continue;
        }
        std::fprintf(out, "  %-*s  %s\n", width, command.name, command.usage);
        std::fprintf(out, "  %-*s    %s\n", width, "", command.summary);
    }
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
