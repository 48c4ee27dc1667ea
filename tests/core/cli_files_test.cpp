// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system commands of quorvane-cli: what they change, and that a failure says
// what failed and leaves the image file untouched.

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the file commands of the tool on a fresh image and checks the image, the host files and the
// messages afterwards. CliFiles::SetUp makes an image that holds A.TXT and B.DOC, an empty output
// folder and a configuration folder. The tests then mostly go through run, which points the tool
// at that configuration and merges its two output streams. expectFailureLeavesImage wraps run for
// commands that must fail and compares the image before and after. Other tools, mtools and
// fsck.fat, read the image where its format matters.
std::string q(const std::string& text) { return shellQuote(text); }

// The last line of the text, without its newline.
std::string lastLine(std::string text) {
    // The final newline has to go first, or the search below would find it and return an empty
    // text. For a single line the search gives npos, and npos + 1 is 0, the start of the text.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.find_last_of('\n') + 1);
}

// Each test has its own image, output folder and settings, so what one test changes does not reach
// another.
class CliFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        image = scratch.file("disk.img");
        ASSERT_EQ(runCli("new " + q(image)), 0);
        writeHostFile(scratch.file("a.txt"), std::string("alpha"));
        writeHostFile(scratch.file("b.doc"), std::string("bravo"));
        ASSERT_EQ(runCli("inject " + q(image) + " " + q(scratch.file("a.txt")) + " " +
                         q(scratch.file("b.doc"))),
                  0);
        out = scratch.file("out");
        std::filesystem::create_directory(out);
        config = scratch.file("config");
        std::filesystem::create_directories(config + "/quorvane");
    }

    // Runs the tool with its own configuration folder; standard error comes back too.
    int run(const std::string& arguments, std::string* output = nullptr) {
        // Input is empty, so a question from the tool meets the end of input instead of waiting.
        // The private configuration folder keeps the settings of whoever runs the tests out of the
        // results.
        return runCommand("XDG_CONFIG_HOME=" + q(config) + " " + QUORVANE_CLI_PATH + " " +
                              arguments + " 2>&1 </dev/null",
                          output);
    }

    // Expects any status but 0, the message somewhere in the output, and the image the same byte
    // for byte. The image is read before the run, so earlier changes by the test count as its
    // normal state.
    void expectFailureLeavesImage(const std::string& arguments, const std::string& message) {
        std::vector<uint8_t> before = readHostFile(image);
        std::string output;
        EXPECT_NE(run(arguments, &output), 0) << arguments;
        EXPECT_NE(output.find(message), std::string::npos) << output;
        EXPECT_EQ(readHostFile(image), before) << arguments;
    }

    ScratchFolder scratch;
    std::string image, out, config;
};

TEST_F(CliFiles, FailuresNameTheFileAndWriteNothing) {
    writeHostFile(scratch.file("c.txt"), std::string("charlie"));
    // c.txt exists and could be stored by itself. As the image must not change, one missing file
    // has to stop the whole run before anything is written.
    expectFailureLeavesImage("inject " + q(image) + " " + q(scratch.file("c.txt")) + " " +
                                 q(scratch.file("missing.txt")),
                             "The file " + scratch.file("missing.txt") + " does not exist.");
    expectFailureLeavesImage("inject " + q(image) + " " + q(scratch.file("a.txt")),
                             "The file " + scratch.file("a.txt") +
                                 " can't be injected: an entry of that name exists");
    ASSERT_EQ(run("mkdir " + q(image) + " docs"), 0);
    // docs and DOCS are the same name in the image, so the second mkdir must find the first one's
    // entry.
    expectFailureLeavesImage("mkdir " + q(image) + " DOCS",
                             "The directorie DOCS can't be created: an entry of that name exists");
    expectFailureLeavesImage("mkdir " + q(image) + " nowhere/sub", "has no directory nowhere");
    // The name has 12 characters, one more than a label holds. The next one, DISK.1, is short
    // enough and is refused for its dot.
    expectFailureLeavesImage("label " + q(image) + " TWELVE_CHARS",
                             "The label can't be changed: the name can't be stored in a FAT "
                             "directory: a label holds at most 11 characters.");
    expectFailureLeavesImage("label " + q(image) + " DISK.1", "a label can't hold \".\"");
    expectFailureLeavesImage("inject --dir nowhere " + q(image) + " " + q(scratch.file("c.txt")),
                             "has no directory nowhere");
}

TEST_F(CliFiles, ExtractByPatternIntoADirectory) {
    ASSERT_EQ(run("mkdir " + q(image) + " docs"), 0);
    ASSERT_EQ(run("inject --dir docs " + q(image) + " " + q(scratch.file("a.txt"))), 0);
    // The quotes keep the shell from expanding the pattern, so the tool gets it as typed. A.TXT
    // matches and comes out in small letters; docs holds an a.txt too, but the default method does
    // not go down into it.
    ASSERT_EQ(run("extract -d " + q(out) + " " + q(image) + " '*.TXT'"), 0);
    EXPECT_EQ(readHostFile(out + "/a.txt"), std::vector<uint8_t>({'a', 'l', 'p', 'h', 'a'}));
    EXPECT_FALSE(std::filesystem::exists(out + "/b.doc"));
    EXPECT_FALSE(std::filesystem::exists(out + "/docs"));
    // With -m create a directory that matches comes out as a folder, with its files in it.
    ASSERT_EQ(run("extract -m create -d " + q(out) + " " + q(image) + " docs"), 0);
    EXPECT_TRUE(std::filesystem::exists(out + "/docs/a.txt"));
    // The folder inner has not been made, and the run must end with status 1.
    ASSERT_EQ(run("extract --dir /docs -d " + q(scratch.file("inner")) + " " + q(image)), 1);
    // A name the image does not hold fails and is named; the others are still extracted.
    std::string output;
    EXPECT_EQ(run("extract -d " + q(out) + " " + q(image) + " NOPE.TXT b.doc", &output), 1);
    EXPECT_NE(output.find("no file matching NOPE.TXT"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(out + "/b.doc"));
    ASSERT_EQ(run("mkdir " + q(image) + " empty"), 0);
    // An empty directory makes even *.* a pattern without a match, which counts as a failure.
    EXPECT_EQ(run("extract --dir empty -d " + q(out) + " " + q(image) + " '*.*'", &output), 1);
    EXPECT_NE(output.find("no file matching *.*"), std::string::npos) << output;
    // The tool extracts where it is told: it makes no folder of its own for that.
    std::string cache = scratch.file("cache");
    // The cache path is set but not created, so any use of it by the tool would show as a new
    // folder. -y is needed because the files are already in the output folder from the runs above.
    ASSERT_EQ(runCommand("XDG_CACHE_HOME=" + q(cache) + " XDG_CONFIG_HOME=" + q(config) + " " +
                         QUORVANE_CLI_PATH + " extract -y -d " + q(out) + " " + q(image) +
                         " >/dev/null 2>&1 </dev/null"),
              0);
    EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST_F(CliFiles, PatternsMatchAsDirDoes) {
    writeHostFile(scratch.file("README"), std::string("read me"));
    ASSERT_EQ(run("inject " + q(image) + " " + q(scratch.file("README"))), 0);
    ASSERT_EQ(run("mkdir " + q(image) + " docs"), 0);
    ASSERT_EQ(run("inject --dir docs " + q(image) + " " + q(scratch.file("a.txt"))), 0);
    struct Case {
        const char* arguments;
        std::set<std::string> extracted;
    };
    // A pattern without a dot stands for NAME.*, so A finds a.txt, and no pattern at all works
    // like *. A dot with nothing after it asks for an empty extension, which only README has.
    // '?.*' takes names of one character before the dot. Case makes no difference. Only -m create
    // brings docs along.
    const Case cases[] = {
        {"'*'", {"a.txt", "b.doc", "readme"}},
        {"", {"a.txt", "b.doc", "readme"}},
        {"'*.'", {"readme"}},
        {"A", {"a.txt"}},
        {"readme", {"readme"}},
        {"'*.Txt'", {"a.txt"}},
        {"'?.*'", {"a.txt", "b.doc"}},
        {"-m create '*'", {"a.txt", "b.doc", "docs", "docs/a.txt", "readme"}},
    };
    int row = 0;
    for (const Case& c : cases) {
        // A folder for each row keeps the files of earlier rows out of the comparison and avoids
        // the question about files that exist.
        std::string folder = scratch.file("out" + std::to_string(++row));
        std::filesystem::create_directory(folder);
        std::string output;
        EXPECT_EQ(run("extract -d " + q(folder) + " " + q(image) + " " + c.arguments, &output), 0)
            << c.arguments << "\n"
            << output;
        EXPECT_EQ(pathsBelow(folder), c.extracted) << c.arguments;
    }
    // Every pattern that matches nothing is named, and the run fails.
    std::string output;
    // Two patterns fail and one matches: both failures are named, b.doc still comes out, and the
    // status is 1.
    EXPECT_EQ(run("extract -d " + q(out) + " " + q(image) + " nope '*.xyz' b.doc", &output), 1);
    EXPECT_NE(output.find("has no file matching nope."), std::string::npos) << output;
    EXPECT_NE(output.find("has no file matching *.xyz."), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(out + "/b.doc"));
}

TEST_F(CliFiles, ExtractSaysWhatTheMethodLeftOut) {
    std::string help;
    ASSERT_EQ(run("extract --help", &help), 0);
    // The help must list each method and explain the pattern without a dot; the last piece spans a
    // line break, so it also fixes where the text wraps.
    for (const char* line : {"\n  -m none ", "\n  -m flat ", "\n  -m create ",
                             "one without a dot means\nNAME.* (so * is every file)"})
        EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;

    ASSERT_EQ(run("mkdir " + q(image) + " docs"), 0);
    ASSERT_EQ(run("mkdir " + q(image) + " docs/old"), 0);
    ASSERT_EQ(run("mkdir " + q(image) + " empty"), 0);
    ASSERT_EQ(run("inject --dir docs " + q(image) + " " + q(scratch.file("a.txt"))), 0);
    ASSERT_EQ(run("inject --dir docs/old " + q(image) + " " + q(scratch.file("b.doc"))), 0);
    struct Case {
        const char* method;
        const char* pattern;
        const char* lastLine; // empty: nothing left out is told
    };
    // The directories counted are those that match, the files all those below them. Without a
    // pattern, docs and empty match: 2 subdirectories, with docs/a.txt and docs/old/b.doc as the 2
    // files. With docs only one matches, and docs/old inside it is not counted as another. '*.doc'
    // matches no directory, so nothing is told.
    const Case cases[] = {
        {"-m none", "",
         "quorvane-cli: 2 files in 2 subdirectories were left out (-m none): -m "
         "create or -m flat extracts them too."},
        {"-m none", "docs",
         "quorvane-cli: 2 files in 1 subdirectory were left out (-m none): -m "
         "create or -m flat extracts them too."},
        {"-m none", "empty",
         "quorvane-cli: 1 subdirectory holding no file was left out (-m "
         "none): -m create makes it."},
        {"-m none", "'*.doc'", ""},
        {"-m flat", "", ""},
        {"-m create", "", ""},
    };
    int row = 0;
    for (const Case& c : cases) {
        std::string folder = scratch.file("left" + std::to_string(++row));
        std::filesystem::create_directory(folder);
        std::string arguments = std::string(c.method) + " " + c.pattern;
        std::string output;
        EXPECT_EQ(run("extract -d " + q(folder) + " " + q(image) + " " + arguments, &output), 0)
            << arguments << "\n"
            << output;
        // When a notice is due it must be the last line. Otherwise only its words are ruled out,
        // since -m flat may print other lines about files of one name.
        if (*c.lastLine)
            EXPECT_EQ(lastLine(output), c.lastLine) << arguments;
        else
            EXPECT_EQ(output.find("left out"), std::string::npos) << arguments << "\n" << output;
    }
}

TEST_F(CliFiles, NamesChangedOnTheWayInAreTold) {
    struct Case {
        const char* hostName;
        const char* told; // standard output of inject
    };
    // Spaces go, then the name is cut to 8 and the extension to 3 characters: averylon.dat. A DOS
    // device name gets an underscore before the extension, with or without one. A change of case
    // alone is not told, as NOTES.TXT shows.
    const Case cases[] = {
        {"a very long file name indeed.data",
         "averylon.dat <- a very long file name indeed.data\n"},
        {"con.txt", "con_.txt <- con.txt\n"},
        {"Lpt2", "lpt2_ <- Lpt2\n"},
        {"NOTES.TXT", ""},
        {"notes2.txt", ""},
    };
    for (const Case& c : cases) {
        writeHostFile(scratch.file(c.hostName), std::string("x"));
        std::string output;
        EXPECT_EQ(
            run("inject " + q(image) + " " + q(scratch.file(c.hostName)) + " 2>/dev/null", &output),
            0)
            << c.hostName;
        EXPECT_EQ(output, c.told) << c.hostName;
    }
    // A reader of short names finds the files under those names, the device's apart.
    std::string listing;
    // mdir reads the image independently of the tool, so the names are checked as they are stored.
    ASSERT_EQ(runCommand("mdir -b -i " + q(image) + " ::", &listing), 0);
    EXPECT_NE(listing.find("::/AVERYLON.DAT"), std::string::npos) << listing;
    EXPECT_NE(listing.find("::/CON_.TXT"), std::string::npos) << listing;
    EXPECT_NE(listing.find("::/LPT2_"), std::string::npos) << listing;
    // Kept whole as a long name, nothing changed; the listing shows it as given.
    std::string output;
    writeHostFile(scratch.file("Long Name.text"), std::string("x"));
    EXPECT_EQ(
        run("inject --long-names " + q(image) + " " + q(scratch.file("Long Name.text")), &output),
        0);
    EXPECT_EQ(output, "");

    // A directory name is typed: what DOS could not hold or open is refused, named; a
    // name cut to 8.3 is told.
    const std::pair<const char*, const char*> refused[] = {
        {"mkdir IMAGE 'BAD*NAME'", "a directory name can't hold \"*\""},
        {"mkdir IMAGE 'A?B'", "a directory name can't hold \"?\""},
        {"mkdir IMAGE 'x;y'", "a directory name can't hold \";\""},
        {"mkdir --long-names IMAGE 'a|b'", "a directory name can't hold \"|\""},
        {"mkdir IMAGE prn", "PRN is the name of a DOS device"},
        {"mkdir IMAGE com1.dir", "COM1 is the name of a DOS device"},
        {"mkdir --long-names IMAGE Aux", "AUX is the name of a DOS device"},
    };
    for (const auto& [command, cause] : refused) {
        std::string line = command;
        // The path of the image is known only at run time, so the table holds the word IMAGE,
        // whose 5 letters are replaced here.
        line.replace(line.find("IMAGE"), 5, q(image));
        expectFailureLeavesImage(line, cause);
    }
    // projects has exactly 8 characters and stays whole; the extension 2024 loses its last digit.
    EXPECT_EQ(run("mkdir " + q(image) + " projects.2024", &output), 0);
    EXPECT_EQ(output, "projects.202 <- projects.2024\n");
    output.clear();
    EXPECT_EQ(run("mkdir --long-names " + q(image) + " 'x;y'", &output), 0);
    EXPECT_EQ(output, "");
    std::string report;
    // With -n fsck.fat only looks and writes nothing. Status 0 means it found no error after all
    // the names stored above.
    EXPECT_EQ(runCommand("fsck.fat -n " + q(image) + " 2>&1", &report), 0) << report;
}

TEST_F(CliFiles, OverwriteAnswers) {
    writeHostFile(config + "/quorvane/QUORVANE.INI",
                  std::string("[QUORVANE]\r\nOVERWRITEEXTRACT=TRUE\r\n"));
    // mine has 4 bytes and the alpha in the image 5, so the size alone tells below whether the
    // file was replaced.
    std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
    writeHostFile(out + "/a.txt", mine);
    // No answer on the terminal (end of input) keeps the file, names it and fails the
    // run; -n keeps it as the answer given. The setting asks nothing of its own: a file
    // is replaced only after a yes, whatever it says.
    for (const char* setting : {"TRUE", "FALSE"}) {
        writeHostFile(config + "/quorvane/QUORVANE.INI",
                      "[QUORVANE]\nOVERWRITEEXTRACT=" + std::string(setting) + "\n");
        std::string output;
        EXPECT_EQ(run("extract -d " + q(out) + " " + q(image) + " a.txt", &output), 1);
        EXPECT_NE(output.find("already exist"), std::string::npos) << output;
        EXPECT_NE(output.find(out + "/a.txt is kept: no answer"), std::string::npos) << output;
        EXPECT_EQ(readHostFile(out + "/a.txt"), mine);
    }
    std::string output;
    // Started without run, whose empty input would take the place of the piped answer. The
    // variable stands after the pipe so that it reaches the tool and not echo.
    EXPECT_EQ(runCommand("echo y | XDG_CONFIG_HOME=" + q(config) + " " + QUORVANE_CLI_PATH +
                             " extract -d " + q(out) + " " + q(image) + " a.txt 2>&1",
                         &output),
              0);
    EXPECT_EQ(readHostFile(out + "/a.txt").size(), 5u) << output;
    // The answer y replaced the file, so it is put back before -n is tried.
    writeHostFile(out + "/a.txt", mine);
    // Keeping the file is what -n asks for, so the status is 0 here, against 1 when no answer
    // came.
    EXPECT_EQ(run("extract -n -d " + q(out) + " " + q(image) + " a.txt"), 0);
    EXPECT_EQ(readHostFile(out + "/a.txt"), mine);
    EXPECT_EQ(run("extract -y -d " + q(out) + " " + q(image) + " a.txt"), 0);
    EXPECT_EQ(readHostFile(out + "/a.txt").size(), 5u);
}

// Under -m flat, files of one name from different directories all come out: the later
// ones under numbered names, each told.
TEST_F(CliFiles, FlatExtractionNumbersFilesOfOneName) {
    // The 6 bytes of second tell this file from the 5 of alpha. The one in the root directory
    // keeps the plain name a.txt, and the one from docs becomes a~1.txt.
    writeHostFile(scratch.file("A.TXT"), std::string("second"));
    ASSERT_EQ(run("mkdir " + q(image) + " docs"), 0);
    ASSERT_EQ(run("inject --dir docs " + q(image) + " " + q(scratch.file("A.TXT"))), 0);
    std::string output;
    EXPECT_EQ(run("extract -m flat -d " + q(out) + " " + q(image), &output), 0) << output;
    EXPECT_EQ(readHostFile(out + "/a.txt"), std::vector<uint8_t>({'a', 'l', 'p', 'h', 'a'}));
    EXPECT_EQ(readHostFile(out + "/a~1.txt").size(), 6u);
    EXPECT_NE(output.find("A.TXT was extracted under a numbered name, since a file of another "
                          "directory took its name on the host: " +
                          out + "/a~1.txt"),
              std::string::npos)
        << output;
}

// A file of /proc says it is empty; the tool stores what reading it gives, and the image
// stays clean for fsck.fat and readable by mtools.
TEST_F(CliFiles, InjectStoresThePseudoFilesBytes) {
    // self means the process that opens the file, so the stored text names the tool itself, as the
    // last check expects.
    ASSERT_EQ(run("inject " + q(image) + " /proc/self/status"), 0);
    std::string report, contents;
    EXPECT_EQ(runCommand("fsck.fat -n " + q(image) + " 2>&1", &report), 0) << report;
    EXPECT_EQ(runCommand("mtype -i " + q(image) + " ::STATUS", &contents), 0);
    EXPECT_EQ(contents.rfind("Name:\tquorvane-cli\n", 0), 0u) << contents;
}

TEST_F(CliFiles, LabelAndConvert) {
    // Labels are stored in capitals, as DOS keeps them.
    ASSERT_EQ(run("label " + q(image) + " Archive"), 0);
    std::string listing;
    runCli("info " + q(image), &listing);
    // The label was given as Archive, so the listing shows the capitals that were stored.
    EXPECT_NE(listing.find("label:              ARCHIVE\n"), std::string::npos) << listing;
    ASSERT_EQ(run("label " + q(image)), 0);

    // A header before the boot sector is dropped; --truncate keeps whole cylinders.
    std::vector<uint8_t> withHeader(512, 0x42);
    // Read after both label runs, so plain.img is compared with the image as it stands now.
    std::vector<uint8_t> bytes = readHostFile(image);
    withHeader.insert(withHeader.end(), bytes.begin(), bytes.end());
    writeHostFile(scratch.file("header.img"), withHeader);
    ASSERT_EQ(run("convert " + q(scratch.file("header.img")) + " " + q(scratch.file("plain.img"))),
              0);
    EXPECT_EQ(readHostFile(scratch.file("plain.img")), bytes);
    ASSERT_EQ(run("convert --truncate " + q(image) + " " + q(scratch.file("short.img"))), 0);
    // 18432 bytes are 36 sectors of 512, one cylinder with 2 sides of 18 sectors. The two small
    // files end within it, so nothing beyond has to be kept.
    EXPECT_EQ(std::filesystem::file_size(scratch.file("short.img")), 18432u);
    // A source that does not exist must not leave an empty output file behind.
    EXPECT_NE(run("convert " + q(scratch.file("missing.img")) + " " + q(scratch.file("x.img"))), 0);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("x.img")));
    // 2.88M is not among the capacities the tool takes, so this is wrong usage, status 2, and not
    // a failed run.
    EXPECT_EQ(run("new -f 2.88M " + q(scratch.file("y.img"))), 2);
    // An option without its value, or an unknown one, makes no file of that name.
    EXPECT_EQ(
        runCommand("cd " + q(scratch.path()) + " && " + QUORVANE_CLI_PATH + " new -f 2>/dev/null"),
        2);
    EXPECT_EQ(runCommand("cd " + q(scratch.path()) + " && " + QUORVANE_CLI_PATH +
                         " new --help >/dev/null"),
              0);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("-f")));
    EXPECT_FALSE(std::filesystem::exists(scratch.file("--help")));
    // The option is misspelled on purpose. Taken as a name, it would be the missing output file of
    // convert.
    EXPECT_EQ(runCommand("cd " + q(scratch.path()) + " && " + QUORVANE_CLI_PATH + " convert " +
                         q(image) + " --truncat 2>/dev/null"),
              2);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("--truncat")));
}

} // namespace
