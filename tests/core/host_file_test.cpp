// SPDX-License-Identifier: GPL-3.0-or-later
// Host files in a folder other users share: which links a save follows, what a save does
// when someone else changes the file meanwhile, locks, FIFOs, owners and leftovers.
// Another local user is played by giving planted links and folders to other uids, which
// needs root (as the tests run here and in CI); those cases are skipped otherwise.

#include "platform/host_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Two uids besides root's, so that the link's owner, the folder's owner and the running process
// can be three different users. The refusal text checked further down spells out 65533, so both
// must change together.
constexpr uid_t otherUser = 65533;
constexpr uid_t folderOwner = 65534;

bool isRoot() { return geteuid() == 0; }

// Writes the text through the writer; its failure when it can't.
std::string save(const std::string& path, const std::string& content,
                 AtomicWriteOptions options = {}) {
    AtomicFileWriter writer(path, std::move(options));
    if (!writer.isOpen()) return writer.failure();
    // An empty result means success to the callers, so a failure that carries no text is turned
    // into "failed".
    if (!writer.write(content.data(), content.size()) || !writer.commit())
        return writer.failure().empty() ? "failed" : writer.failure();
    return "";
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no fixed order, and the callers compare with exact lists
    // or pick a name by its index.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostFileLinks, FollowedOnlyWhereTheKernelsRuleFollowsThem) {
    if (!isRoot()) GTEST_SKIP() << "links of other users need root to plant";
    ScratchFolder scratch;
    std::string shared = scratch.file("shared"), own = scratch.file("own");
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(own);
    // Sticky and writable by everyone, as /tmp is. In such a folder Linux's protected symlinks
    // rule follows a link only when its owner is the user who follows it or the owner of the
    // folder.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chown(shared.c_str(), folderOwner, folderOwner), 0);
    std::string notes = scratch.file("notes.txt");

    struct Case {
        const char* what;
        std::string folder;
        uid_t linkOwner;
        bool followLink;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a shared folder", shared, otherUser, true, false},
        {"the user's own link in a shared folder", shared, geteuid(), true, true},
        {"the folder owner's link in a shared folder", shared, folderOwner, true, true},
        {"another user's link in a folder not shared", own, otherUser, true, true},
        {"any link at the name of a new file", own, geteuid(), false, false},
    };
    for (const Case& c : cases) {
        // Each round needs the old notes back, since a followed save of an earlier round has
        // overwritten them.
        writeHostFile(notes, std::string("my notes"));
        std::string link = c.folder + "/out.img.log";
        // Removes the link itself and leaves the notes it points to.
        std::filesystem::remove(link);
        std::filesystem::create_symlink(notes, link);
        // lchown changes the owner of the link; chown would go through it and change the notes.
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        AtomicWriteOptions options;
        options.followLink = c.followLink;
        std::string failure = save(link, "the log", options);
        EXPECT_EQ(failure.empty(), c.followed) << c.what << ": " << failure;
        EXPECT_EQ(readHostText(notes), c.followed ? "the log" : "my notes") << c.what;
        // The link must outlast a followed save too: the new content goes to its target and does
        // not take the link's place.
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.what;
    }
    // The link left in the shared folder is the one of the third case, owned by folderOwner and
    // therefore followed. Giving it to otherUser brings back the refused case, this time to check
    // the message.
    ASSERT_EQ(lchown((shared + "/out.img.log").c_str(), otherUser, otherUser), 0);
    std::string refused = save(shared + "/out.img.log", "x");
    EXPECT_NE(refused.find("symbolic link of another user (uid 65533)"), std::string::npos)
        << refused;
}

TEST(HostFileLinks, ANewFileNeverLandsWhereALinkPointsTo) {
    ScratchFolder scratch;
    std::string notes = scratch.file("notes.txt"), out = scratch.file("out.map");
    // A link that leads nowhere yet would create the file at its far end.
    std::filesystem::create_symlink(notes, out);
    EXPECT_NE(save(out, "map").find("a file that does not exist"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(notes));
    std::filesystem::remove(out);

    // A link planted between the start of the save and its end: the name is taken.
    for (bool named : {false, true}) {
        writeHostFile(notes, std::string("my notes"));
        AtomicWriteOptions options;
        options.namedTemporary = named;
        // Called after the save has started with the name still free, so only the last step can
        // notice the link. It must neither replace the link nor write through it.
        options.beforeReplace = [&] { std::filesystem::create_symlink(notes, out); };
        EXPECT_NE(save(out, "map", options).find("a file of that name appeared"),
                  std::string::npos);
        EXPECT_EQ(readHostText(notes), "my notes");
        EXPECT_TRUE(std::filesystem::is_symlink(out));
        std::filesystem::remove(out);
        // The test has just removed its own link, so a second name here would be a temporary that
        // the failed save left behind.
        EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>({"notes.txt"}));
    }
}

// Each case changes the image from the beforeReplace hook, between the start of the save and its
// last step. The save must then give up with the right reason and keep the other program's
// content. The last case changes nothing and shows that the hook alone does not make a save fail.
TEST(HostFileRaces, AFileChangedOrReplacedDuringTheSaveIsKept) {
    ScratchFolder scratch;
    std::string image = scratch.file("disk.img");
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        const char* failure;
        const char* left;
    };
    const Case cases[] = {
        {"written by another program",
         [&] {
             // Appending keeps the same file under the name and changes only its content, so "old"
             // becomes "old+theirs". Comparing the file's identity would miss this.
             int fd = ::open(image.c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(::write(fd, "+theirs", 7), 7);
             ::close(fd);
         },
         "another program changed it while it was written", "old+theirs"},
        {"replaced by another file",
         [&] {
             writeHostFile(scratch.file("theirs"), std::string("theirs"));
             // The rename puts a different file under the name, and it also uses up "theirs", so
             // disk.img stays the only name in the folder.
             std::filesystem::rename(scratch.file("theirs"), image);
         },
         "another file took its name while it was written", "theirs"},
        {"left alone", [] {}, "", "new"},
    };
    for (const Case& c : cases) {
        writeHostFile(image, std::string("old"));
        AtomicWriteOptions options;
        options.beforeReplace = c.meanwhile;
        EXPECT_EQ(save(image, "new", options), c.failure) << c.what;
        EXPECT_EQ(readHostText(image), c.left) << c.what;
        EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>({"disk.img"})) << c.what;
    }
}

TEST(HostFileRaces, ASaveWaitsForTheLockAndNamesItsHolder) {
    ScratchFolder scratch;
    std::string image = scratch.file("disk.img");
    writeHostFile(image, std::string("old"));
    {
        // The inner block ends both readers before the record lock is tried, so that the later
        // refusal can come only from that lock.
        HostFileReader holder(image);
        pid_t other = 0;
        ASSERT_TRUE(holder.lockForChange(0, other));
        // Holder and save are in the same process and still conflict, so the process named is this
        // one.
        EXPECT_EQ(save(image, "new"), "it is in use by process " + std::to_string(getpid()));
        // A second lock on the file waits, then gives up with the same holder.
        HostFileReader second(image);
        EXPECT_FALSE(second.lockForChange(50, other));
        EXPECT_EQ(other, getpid());
    }
    // A record lock of another program (as emulators take them) is honoured too.
    int fd = ::open(image.c_str(), O_RDWR);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    // Locks the single byte 100, past the end of the three bytes of "old". A record lock may lie
    // there, so a check limited to the file's present length would miss it.
    range.l_start = 100;
    range.l_len = 1;
    // An open file description lock conflicts even within one process, where a classic F_SETLK
    // lock would not stop the save. It belongs to no process, which is why the message expected
    // next gives no number.
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &range), 0);
    EXPECT_EQ(save(image, "new"), "it is in use by another program");
    ::close(fd);
    EXPECT_EQ(readHostText(image), "old");
    EXPECT_EQ(save(image, "new"), "");
    EXPECT_EQ(readHostText(image), "new");
}

TEST(HostFileKinds, OnlyRegularFilesAndBlockDevicesAreOpened) {
    ScratchFolder scratch;
    std::string fifo = scratch.file("fifo"), socketPath = scratch.file("socket");
    // Nobody holds the other end of this FIFO, so an ordinary blocking open would hang the test
    // instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // bind alone creates the socket's name in the folder; nothing needs to listen or connect.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::string path;
        const char* failure;
    };
    const Case cases[] = {
        {fifo, "it is a FIFO"},
        {socketPath, "it is a socket"},
        {"/dev/null", "it is a character device"},
        {scratch.path(), "it is a directory"},
        {scratch.file("missing"), "it does not exist"},
    };
    for (const Case& c : cases) {
        HostFileReader reader(c.path);
        EXPECT_FALSE(reader.isOpen()) << c.path;
        EXPECT_EQ(reader.failure(), c.failure) << c.path;
        // Nor is one replaced by a save.
        if (c.path != scratch.file("missing")) {
            EXPECT_NE(save(c.path, "x"), "") << c.path;
        }
    }
    ::close(listener);
    EXPECT_EQ(save(fifo, "x"), "it is a FIFO");
}

TEST(HostFileSaves, KeepOwnerGroupAndModeAndTellOtherNames) {
    ScratchFolder scratch;
    std::string image = scratch.file("disk.img"), other = scratch.file("other.img");
    writeHostFile(image, std::string("old"));
    // Differs from the 0644 that a new file usually gets, so a mode that was not carried over
    // shows up.
    ASSERT_EQ(chmod(image.c_str(), 0640), 0);
    if (isRoot()) {
        ASSERT_EQ(chown(image.c_str(), folderOwner, 100), 0);
    }
    ASSERT_EQ(link(image.c_str(), other.c_str()), 0);
    struct stat before, after;
    ASSERT_EQ(stat(image.c_str(), &before), 0);
    {
        AtomicFileWriter writer(image);
        ASSERT_TRUE(writer.isOpen());
        // The image now has two hard links, and its own name is not counted: 2 - 1 = 1.
        EXPECT_EQ(writer.otherNames(), 1u);
        ASSERT_TRUE(writer.write("new", 3));
        ASSERT_TRUE(writer.commit());
    }
    // The name now leads to the file that the save put there, so this compares the new file's
    // owner and mode with the old one's.
    ASSERT_EQ(stat(image.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(readHostText(image), "new");
    EXPECT_EQ(readHostText(other), "old"); // the other name keeps the old content, as documented
}

// A save killed before its end: with an unnamed temporary nothing is left; with a named
// one (file systems without O_TMPFILE) the next save removes it, but only its own.
TEST(HostFileSaves, AKilledSaveLeavesNothingTheNextSaveDoesNotRemove) {
    ScratchFolder scratch;
    std::string image = scratch.file("disk.img");
    writeHostFile(image, std::string("old"));
    // The unnamed round must come first: the named round leaves a file behind, which would spoil
    // the count of one expected from the other.
    for (bool named : {false, true}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicWriteOptions options;
            options.namedTemporary = named;
            AtomicFileWriter writer(image, options);
            bool written = writer.isOpen() && writer.write("half", 4);
            // SIGKILL lets no destructor run, so the writer gets no chance to clean up. A child
            // that could not write dies of SIGABRT instead, and the parent's check tells the two
            // apart.
            kill(getpid(), written ? SIGKILL : SIGABRT);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(namesIn(scratch.path()).size(), named ? 2u : 1u) << named;
    }
    EXPECT_EQ(readHostText(image), "old");
    std::vector<std::string> names = namesIn(scratch.path());
    ASSERT_EQ(names.size(), 2u);
    // "disk.img" is the beginning of the other name and sorts before it, so names[1] is the
    // leftover.
    EXPECT_TRUE(isSaveTemporaryName(names[1], "disk.img")) << names[1];

    // Not ours: a name of another pattern, another user's file, a file a save holds.
    std::string look = scratch.file("disk.img.quorvane-x");
    std::string othersTemporary = scratch.file("disk.img.quorvane-Other1");
    std::string heldTemporary = scratch.file("disk.img.quorvane-Held22");
    for (const std::string& path : {look, othersTemporary, heldTemporary})
        writeHostFile(path, std::string("keep"));
    if (isRoot()) {
        // Without root the file stays the user's own, and the save is then expected to remove it
        // like any other leftover.
        ASSERT_EQ(chown(othersTemporary.c_str(), otherUser, otherUser), 0);
    }
    int held = ::open(heldTemporary.c_str(), O_RDONLY);
    // This name fits the pattern and the owner is right, so the lock alone marks it as still in
    // use. It must be held until the save has returned.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Also clears away the killed child's temporary, which is why that name is missing from the
    // expected list.
    EXPECT_EQ(save(image, "new"), "");
    ::close(held);
    std::vector<std::string> expected = {"disk.img", "disk.img.quorvane-Held22",
                                         "disk.img.quorvane-x"};
    // Index 2 keeps the list in the order namesIn sorts by: "H" before "O" before "x".
    if (isRoot()) expected.insert(expected.begin() + 2, "disk.img.quorvane-Other1");
    EXPECT_EQ(namesIn(scratch.path()), expected);
    EXPECT_EQ(readHostText(image), "new");
}

} // namespace
