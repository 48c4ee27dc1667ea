// SPDX-License-Identifier: GPL-3.0-or-later
// What quorvane-cli says of a command line it can't take: the word that is wrong and why,
// then the usage, exit status 2, and nothing touched.

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the command-line tool with wrong and with unusual words and checks its exit status and what
// it prints. The first test goes through a table of bad command lines, each run in a scratch
// folder with a real disk.img, so the wrong word is what stops it. The second checks where options
// may stand and what a double dash changes. Both start the tool through the shell after a cd, so
// that the short names in the commands mean files of the scratch folder.
std::string q(const std::string& text) { return shellQuote(text); }

// The first line of the text, without its newline.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(CliArguments, EveryWrongWordIsNamedBeforeTheUsage) {
    ScratchFolder scratch;
    std::string image = scratch.file("disk.img");
    ASSERT_EQ(runCli("new " + q(image)), 0);
    writeHostFile(scratch.file("a.txt"), std::string("alpha"));
    std::vector<uint8_t> before = readHostFile(image);
    struct Case {
        const char* command; // run in the folder of disk.img
        // The first line expected on standard error, after the name of the tool.
        const char* problem;
    };
    const Case cases[] = {
        {"ls --frobnicate disk.img", "unknown option --frobnicate"},
        {"ls -x disk.img", "unknown option -x"},
        {"ls --sort bogus disk.img", "bogus is no sort key: name type size date none"},
        {"ls --sort=bogus disk.img", "bogus is no sort key: name type size date none"},
        {"ls disk.img a b", "too many arguments: b"},
        {"ls", "IMAGE is missing"},
        {"info disk.img disk.img", "too many arguments: disk.img"},
        {"new -f 2M new.img", "2M is no capacity: 160K 180K 320K 360K 720K 820K 1.2M 1.44M 1.72M"},
        {"new -f", "-f needs a value"},
        {"extract -m bogus disk.img", "bogus is no method: none flat create"},
        {"extract -d", "-d needs a value"},
        {"inject disk.img", "FILE is missing"},
        {"inject --dirr x disk.img a.txt", "unknown option --dirr"},
        {"inject disk.img a.txt --long-name", "unknown option --long-name"},
        {"mkdir disk.img", "DIR is missing"},
        {"mkdir disk.img a b", "too many arguments: b"},
        {"label disk.img -X-", "unknown option -X-"},
        {"label disk.img A B", "too many arguments: B"},
        {"convert disk.img", "OUT is missing"},
        {"check -q disk.img", "unknown option -q"},
        {"catalogue --format xml disk.img", "xml is no format: jsonl csv"},
        {"catalogue --jobs 0 disk.img", "--jobs takes a number from 1 to 256, not 0"},
        {"read --drive", "--drive needs a value"},
        {"read --resume", "--resume needs a value"},
        {"read --layout 2M out.img",
         "2M is no capacity: 160K 180K 320K 360K 720K 820K 1.2M 1.44M 1.72M"},
        {"write --answer maybe disk.img", "maybe is no answer: abort retry ignore"},
        {"compare --verify disk.img", "unknown option --verify"},
        {"write --long-names disk.img", "unknown option --long-names"},
        {"format-write disk.img disk.img", "too many arguments: disk.img"},
        {"drives a", "drives takes no arguments"},
    };
    for (const Case& c : cases) {
        std::string output;
        // The order of the redirections matters: standard error goes to the captured output first,
        // and only then is standard output dropped. The other way round both would be lost. The
        // empty input keeps a command from waiting for an answer.
        int status = runCommand("cd " + q(scratch.path()) + " && " + QUORVANE_CLI_PATH + " " +
                                    c.command + " 2>&1 >/dev/null </dev/null",
                                &output);
        EXPECT_EQ(status, 2) << c.command << "\n" << output;
        EXPECT_EQ(firstLine(output), std::string("quorvane-cli: ") + c.problem) << c.command;
        // For a command without a space, such as ls, find gives npos and substr takes the whole
        // text.
        std::string name = std::string(c.command).substr(0, std::string(c.command).find(' '));
        // The usage must start on the second line. Should the output have no newline, npos + 1 is
        // 0 and the first line is tested again, which fails the check without throwing.
        EXPECT_EQ(firstLine(output.substr(output.find('\n') + 1))
                      .rfind("usage: quorvane-cli " + name + " ", 0),
                  0u)
            << c.command << "\n"
            << output;
        EXPECT_EQ(readHostFile(image), before) << c.command;
    }
    // The row with capacity 2M names new.img, which a run that went on would have made.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("new.img")));
}

TEST(CliArguments, OptionsStandAnywhereBeforeTheEndOfOptions) {
    ScratchFolder scratch;
    std::string image = scratch.file("disk.img");
    ASSERT_EQ(runCli("new -f 720k " + q(image)), 0);
    writeHostFile(scratch.file("-dash.txt"), std::string("x"));
    // A long option's value after "=", options after the image, and after "--" a word
    // that starts with a dash is a name.
    EXPECT_EQ(runCli("ls --sort=size " + q(image) + " -R"), 0);
    // The file must be given by its bare name, since a full path would start with a slash and not
    // with a dash.
    EXPECT_EQ(runCommand("cd " + q(scratch.path()) + " && " + QUORVANE_CLI_PATH + " inject " +
                         q(image) + " --long-names -- -dash.txt"),
              0);
    std::string listing;
    ASSERT_EQ(runCli("ls --long-names " + q(image), &listing), 0);
    EXPECT_NE(listing.find("\\-dash.txt"), std::string::npos) << listing;
    // After "--" even --help is a name, for the commands that print their own help too.
    for (const char* command :
         {"check", "write --drive sim:disk.img", "compare --drive sim:disk.img"}) {
        std::string output;
        // Status 1 and the message about a missing file show that --help was taken as a name: help
        // would end with 0, and wrong usage with 2.
        EXPECT_EQ(runCommand("cd " + q(scratch.path()) + " && " + QUORVANE_CLI_PATH + " " +
                                 command + " -- --help 2>&1",
                             &output),
                  1)
            << command;
        // The whole output is compared, so neither a help text nor a usage may stand beside the
        // message.
        EXPECT_EQ(output, "quorvane-cli: The file --help does not exist.\n") << command;
    }
}

} // namespace
