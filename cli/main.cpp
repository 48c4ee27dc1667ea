// quorvane-cli: the core of Quorvane for scripts and batch work.

#include "cli/cli_common.h"

#include <cstdio>
#include <cstring>

namespace {

void printHelp(FILE* out) {
    std::fprintf(out, "usage: quorvane-cli COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const CliCommand& command : registeredCommands())
        std::fprintf(out, "  %-10s %s\n  %-10s   %s\n", command.name, command.usage, "",
                     command.summary);
}

}  // namespace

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
    for (const CliCommand& command : registeredCommands()) {
        if (std::strcmp(command.name, argv[1]) == 0)
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "quorvane-cli: unknown command \"%s\" (try --help)\n", argv[1]);
    return 2;
}
