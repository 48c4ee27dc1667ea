// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool and the host files around an image: edits in place that keep
// every other byte (checked with mtools and fsck.fat), commands that refuse a FIFO
// instead of blocking, two commands on one image, and saves that keep owner and group.

#include "test_support.h"
#include "vm_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string q(const std::string& text) { return shellQuote(text); }

// Runs the tool under a time-out, so that a command that would block fails the test
// (status 124) instead of hanging it; standard error comes back too.
int cli(const std::string& arguments, std::string* output = nullptr) {
    if (output) output->clear();
    return runCommand("timeout 60 " + std::string(QUORVANE_CLI_PATH) + " " + arguments +
                          " 2>&1 </dev/null",
                      output);
}

// A 1.44 MB file holding a 252 KB volume made by mkfs.fat, behind a header of
// headerBytes, with a tail of its own past the volume.
std::vector<uint8_t> makeLongFile(const ScratchFolder& scratch, const std::string& path,
                                  size_t headerBytes) {
    std::string volume = scratch.file("volume.img");
    std::filesystem::remove(volume);
    EXPECT_EQ(runCommand("mkfs.fat -C " + q(volume) + " 252 >/dev/null"), 0);
    std::vector<uint8_t> bytes(headerBytes, 0x11);
    std::vector<uint8_t> fat = readHostFile(volume);
    bytes.insert(bytes.end(), fat.begin(), fat.end());
    while (bytes.size() < headerBytes + 1474560)
        bytes.push_back(uint8_t(bytes.size() * 7));
    writeHostFile(path, bytes);
    return bytes;
}

TEST(CliInPlaceEdits, KeepTheHeaderTheTailAndEveryOtherByte) {
    ScratchFolder scratch;
    std::string host = scratch.file("notes.txt");
    writeHostFile(host, std::string("kept in the volume"));
    const std::string edits[] = {"inject IMG " + q(host), "mkdir IMG NEWDIR", "label IMG TEMPX"};
    for (size_t header : {size_t(0), size_t(512)}) {
        std::string image = scratch.file("long.img");
        std::vector<uint8_t> before = makeLongFile(scratch, image, header);
        for (std::string edit : edits) {
            edit.replace(edit.find("IMG"), 3, q(image));
            std::string output;
            ASSERT_EQ(cli(edit, &output), 0) << edit << ": " << output;
        }
        std::vector<uint8_t> after = readHostFile(image);
        ASSERT_EQ(after.size(), before.size()) << header;
        size_t volumeEnd = header + 252 * 1024;
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + header, after.begin()));
        EXPECT_TRUE(std::equal(before.begin() + volumeEnd, before.end(), after.begin() + volumeEnd))
            << "the tail past the volume changed";

        std::string listing;
        EXPECT_EQ(
            runCommand("mdir -i " + q(image + "@@" + std::to_string(header)) + " ::", &listing), 0);
        EXPECT_NE(listing.find("NOTES    TXT"), std::string::npos) << listing;
        EXPECT_NE(listing.find("NEWDIR"), std::string::npos) << listing;
        EXPECT_NE(listing.find("TEMPX"), std::string::npos) << listing;
        std::vector<uint8_t> volume(after.begin() + header, after.begin() + volumeEnd);
        writeHostFile(scratch.file("volume.img"), volume);
        std::string check;
        EXPECT_EQ(runCommand("fsck.fat -n " + q(scratch.file("volume.img")) + " 2>&1", &check), 0)
            << check;
    }
}

// Whatever a FIFO is named as (image, host file, map, simulated disk), the command fails
// at once with the kind named, and nothing is written.
TEST(CliFifos, EveryCommandRefusesAFifoAtOnce) {
    ScratchFolder scratch;
    std::string fifo = scratch.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string image = scratch.file("disk.img");
    ASSERT_EQ(cli("new -f 720K " + q(image)), 0);
    std::string out = scratch.file("out.img");
    std::string drive = "--drive " + q("sim:" + image);
    struct Case {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {"ls " + q(fifo), "cannot be read: it is a FIFO"},
        {"info " + q(fifo), "cannot be read: it is a FIFO"},
        {"extract -d " + q(scratch.path()) + " " + q(fifo), "cannot be read: it is a FIFO"},
        {"inject " + q(fifo) + " " + q(image), "cannot be read: it is a FIFO"},
        {"convert " + q(fifo) + " " + q(out), "cannot be read: it is a FIFO"},
        {"convert " + q(image) + " " + q(fifo), "it is a FIFO"},
        {"read " + drive + " --resume " + q(fifo) + " " + q(out), ""},
        {"read --drive " + q("sim:" + fifo) + " " + q(out), ""},
    };
    for (const Case& c : cases) {
        std::string output;
        int status = cli(c.arguments, &output);
        EXPECT_NE(status, 0) << c.arguments;
        EXPECT_NE(status, 124) << c.arguments << ": it blocked";
        EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << ": " << output;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.arguments;
    }
    // A resumed read whose image is the FIFO, with a map of a real read.
    std::string first = scratch.file("first.img");
    std::string output;
    ASSERT_EQ(cli("read " + drive + " " + q(first), &output), 0) << output;
    int status = cli("read " + drive + " --resume " + q(first + ".map") + " " + q(fifo), &output);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(status, 124) << "it blocked";
}

// Files the tool makes anew are never written through a link at their name: a read's
// image, map and log, a converted image.
TEST(CliLinks, NewFilesAreNotWrittenThroughALink) {
    ScratchFolder scratch;
    std::string image = scratch.file("disk.img"), notes = scratch.file("notes.txt");
    ASSERT_EQ(cli("new -f 720K " + q(image)), 0);
    std::string drive = "--drive " + q("sim:" + image);
    for (const char* planted : {"out.img", "out.img.map", "out.img.log"}) {
        writeHostFile(notes, std::string("my notes"));
        std::string link = scratch.file(planted);
        std::filesystem::create_symlink(notes, link);
        // Refused as an earlier read's file, and with --force as a link.
        std::string output;
        EXPECT_NE(cli("read " + drive + " " + q(scratch.file("out.img")), &output), 0) << planted;
        EXPECT_NE(output.find("already exist"), std::string::npos) << planted << ": " << output;
        EXPECT_NE(cli("read --force " + drive + " " + q(scratch.file("out.img")), &output), 0)
            << planted;
        EXPECT_NE(output.find("symbolic link"), std::string::npos) << planted << ": " << output;
        EXPECT_EQ(readHostFile(notes),
                  std::vector<uint8_t>({'m', 'y', ' ', 'n', 'o', 't', 'e', 's'}))
            << planted;
        for (const char* name : {"out.img", "out.img.map", "out.img.log"})
            std::filesystem::remove(scratch.file(name));
    }
    std::filesystem::create_symlink(notes, scratch.file("converted.img"));
    std::string output;
    EXPECT_EQ(cli("convert " + q(image) + " " + q(scratch.file("converted.img")), &output), 1);
    EXPECT_NE(output.find("it is a symbolic link"), std::string::npos) << output;
    EXPECT_EQ(readHostFile(notes).size(), 8u);
}

// An image reached through a link is changed only where the kernel would follow the
// link: another user's link in a sticky folder everyone may write is refused.
TEST(CliLinks, AnImageBehindALinkIsChangedOnlyWhereTheKernelFollowsIt) {
    if (geteuid() != 0) GTEST_SKIP() << "links of other users need root to plant";
    ScratchFolder scratch;
    std::string shared = scratch.file("shared"), image = scratch.file("disk.img");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    ASSERT_EQ(cli("new -f 720K " + q(image)), 0);
    std::string link = shared + "/disk.img";
    std::filesystem::create_symlink(image, link);
    ASSERT_EQ(lchown(link.c_str(), 65533, 65533), 0);
    std::vector<uint8_t> before = readHostFile(image);
    std::string output;
    EXPECT_EQ(cli("label " + q(link) + " PLANTED", &output), 1);
    EXPECT_NE(output.find("symbolic link of another user (uid 65533) in a folder that everyone "
                          "may write"),
              std::string::npos)
        << output;
    EXPECT_EQ(readHostFile(image), before);
    // The user's own link is followed, and stays a link.
    ASSERT_EQ(lchown(link.c_str(), 0, 0), 0);
    EXPECT_EQ(cli("label " + q(link) + " OWN", &output), 0) << output;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(cli("ls " + q(image), &output), 0);
}

TEST(CliConcurrentEdits, TwoInjectsIntoOneImageKeepBothFiles) {
    ScratchFolder scratch;
    std::string image = scratch.file("disk.img");
    ASSERT_EQ(cli("new " + q(image)), 0);
    std::string script;
    for (int i = 0; i < 4; ++i) {
        std::string file = scratch.file("file" + std::to_string(i) + ".txt");
        writeHostFile(file, std::string(1000 * (i + 1), char('a' + i)));
        script += std::string(QUORVANE_CLI_PATH) + " inject " + q(image) + " " + q(file) + " >" +
                  q(file + ".out") + " 2>&1; echo $? >" + q(file + ".status") + " & ";
    }
    ASSERT_EQ(runCommand("timeout 120 sh -c " + q(script + "wait")), 0);
    std::string listing;
    ASSERT_EQ(cli("ls " + q(image), &listing), 0);
    for (int i = 0; i < 4; ++i) {
        std::string file = scratch.file("file" + std::to_string(i) + ".txt");
        std::vector<uint8_t> status = readHostFile(file + ".status");
        std::vector<uint8_t> said = readHostFile(file + ".out");
        std::string name = "\\file" + std::to_string(i) + ".txt";
        // Each either waited for the others and stored its file, or said it could not.
        if (std::string(status.begin(), status.end()) == "0\n")
            EXPECT_NE(listing.find(name), std::string::npos) << listing;
        else
            EXPECT_NE(std::string(said.begin(), said.end()).find("in use by process"),
                      std::string::npos);
    }
}

TEST(CliConcurrentEdits, AnImageLockedByAnotherProgramIsRefusedWithItsHolder) {
    ScratchFolder scratch;
    std::string image = scratch.file("disk.img"), host = scratch.file("a.txt");
    ASSERT_EQ(cli("new " + q(image)), 0);
    writeHostFile(host, std::string("alpha"));
    std::vector<uint8_t> before = readHostFile(image);
    int fd = ::open(image.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    std::string output;
    EXPECT_EQ(cli("inject " + q(image) + " " + q(host), &output), 1);
    EXPECT_NE(output.find("the image is in use by process " + std::to_string(getpid())),
              std::string::npos)
        << output;
    EXPECT_EQ(cli("label " + q(image) + " LOCKED", &output), 1);
    ::close(fd);
    EXPECT_EQ(readHostFile(image), before);
    EXPECT_EQ(cli("ls " + q(image), &output), 0) << output;
}

// Root labelling another user's image, and a user labelling an image of a group they
// are in: owner, group and mode stay. Hard links are named before the save.
TEST(CliSaves, KeepOwnerGroupAndModeAndNameOtherLinks) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    ScratchFolder scratch;
    std::string folder = scratch.file("shared");
    std::filesystem::create_directory(folder);
    // The user must reach the folder through the scratch folders above it.
    for (std::filesystem::path up = folder; up.has_relative_path() && up != "/";
         up = up.parent_path()) {
        struct stat info;
        if (stat(up.c_str(), &info) == 0 && info.st_uid == 0)
            chmod(up.c_str(), info.st_mode | 0011);
    }
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    std::string image = folder + "/disk.img";
    ASSERT_EQ(cli("new -f 360K " + q(image)), 0);
    ASSERT_EQ(chown(image.c_str(), 65534, 100), 0);
    ASSERT_EQ(chmod(image.c_str(), 0664), 0);

    std::string output;
    ASSERT_EQ(cli("label " + q(image) + " ROOT", &output), 0) << output;
    struct stat info;
    ASSERT_EQ(stat(image.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 100u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);

    ASSERT_EQ(chmod(image.c_str(), 0640), 0);
    int status =
        runCommand("setpriv --reuid=65534 --regid=65534 --groups=100 env HOME=" + q(folder) +
                       " XDG_CONFIG_HOME=" + q(folder) + " timeout 60 " + QUORVANE_CLI_PATH +
                       " label " + q(image) + " USER 2>&1",
                   &output);
    ASSERT_EQ(status, 0) << output;
    ASSERT_EQ(stat(image.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 100u) << "the user's own group took the group's place";
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    std::string other = folder + "/other.img";
    ASSERT_EQ(link(image.c_str(), other.c_str()), 0);
    std::vector<uint8_t> old = readHostFile(other);
    ASSERT_EQ(cli("label " + q(image) + " LINKED", &output), 0) << output;
    EXPECT_NE(output.find("has another name (a hard link), which keeps the old content"),
              std::string::npos)
        << output;
    EXPECT_EQ(readHostFile(other), old);
}

} // namespace

// On a network folder (the machine's /host is a 9p share, as NFS would be) the kernel
// keeps a flock as a record lock, so the tool meets its own lock when it looks for other
// programs': edits must still go through, and two at once must still keep both.
TEST(SharedFolderKernel, EditsOfAnImageOnANetworkFolderTakeTheirOwnLock) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    ScratchFolder scratch;
    std::string image = scratch.file("shared.img");
    ASSERT_EQ(cli("new " + q(image)), 0);
    writeHostFile(scratch.file("one.txt"), std::string("one"));
    writeHostFile(scratch.file("two.txt"), std::string("two"));
    std::string output;
    int status = runInVirtualMachine(
        scratch.path(), "",
        "cli inject /host/shared.img /host/one.txt; echo inject=$?; "
        "cli mkdir /host/shared.img SUB; echo mkdir=$?; "
        "cli label /host/shared.img SHARED; echo label=$?; "
        "cli inject --dir SUB /host/shared.img /host/one.txt & "
        "cli inject --dir SUB /host/shared.img /host/two.txt; echo second=$?; wait $!; "
        "echo first=$?",
        output);
    ASSERT_EQ(status, 0) << output;
    for (const char* expected : {"inject=0", "mkdir=0", "label=0", "second=0", "first=0"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    std::string listing;
    ASSERT_EQ(runCommand("MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null mdir -/ -b -i " + q(image) +
                             " :: | sort",
                         &listing),
              0);
    EXPECT_EQ(listing, "::/ONE.TXT\n::/SUB/\n::/SUB/ONE.TXT\n::/SUB/TWO.TXT\n") << listing;
    EXPECT_EQ(runCommand("fsck.fat -n " + q(image) + " >/dev/null"), 0);
}
