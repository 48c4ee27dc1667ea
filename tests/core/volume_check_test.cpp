// SPDX-License-Identifier: GPL-3.0-or-later
// The read-only check: one small image damaged in each way it must name, against what
// fsck.fat -n says of the same image, and the check command's statuses.

#include "core/image_builder.h"
#include "core/test_support.h"

#include "image/memory_image.h"
#include "image/volume_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

namespace {

// A 1.44 MB image with a little of everything: a file of two clusters, a directory with
// a file in it, a deleted entry and a label.
//   \README.TXT  clusters 2-3, 700 bytes
//   \DOCS        cluster 4: ".", "..", A.TXT (cluster 5, 10 bytes)
TestImage baseImage() {
    // The entries and FAT values below must agree with each other, for every case starts from this
    // image and the "clean" case expects no finding at all.
    TestImage test;
    // An extended boot sector with a label, as fsck.fat wants it.
    test.bytes[38] = 0x29;
    // Exactly 11 bytes are copied, without the terminating zero: the label field is padded with
    // spaces. The root directory's label entry below carries the same text.
    std::memcpy(test.bytes.data() + 43, "CHECKED    ", 11);
    test.putRootEntry(0, "CHECKED    ", 0x08);
    // 700 bytes need two clusters of 512, so the chain 2 -> 3 -> 0xFFF (end) fits the size
    // exactly. The length cases in the table depend on this.
    test.putRootEntry(1, "README  TXT", 0x20, 2, 700);
    test.setFat(2, 3);
    test.setFat(3, 0xFFF);
    test.putRootEntry(2, "GONE    TXT", 0x20, 0, 0);
    // The first byte of a 32-byte entry set to 0xE5 marks it deleted. It is overwritten after
    // putRootEntry has filled the slot; the other order would lose the mark.
    test.bytes[test.rootOffset() + 2 * 32] = 0xE5;
    test.putRootEntry(3, "DOCS       ", 0x10, 4, 0);
    test.makeDirectoryCluster(4, 0);
    // Offset 64 is the third slot, behind "." and "..", which fill the first two slots of 32
    // bytes.
    test.putEntry(test.clusterOffset(4) + 64, "A       TXT", 0x20, 5, 10);
    test.setFat(5, 0xFFF);
    return test;
}

// Byte offset of a slot in \DOCS: 0 is ".", 1 is "..", 2 is A.TXT and 3 is the first one free. The
// directory has a single cluster of 512 bytes, so index must stay below 16.
uint32_t docsEntry(const TestImage& test, uint32_t index) {
    return test.clusterOffset(4) + index * 32;
}

// Changes the size field alone and leaves start cluster and chain as they are, which is how the
// cases make size and chain disagree.
void setRootSize(TestImage& test, uint32_t index, uint32_t size) {
    uint8_t* entry = test.bytes.data() + test.rootOffset() + index * 32;
    // The size lies at bytes 28 to 31, lowest byte first: 2000 (0x7D0) is stored as D0 07 00 00.
    for (int i = 0; i < 4; ++i)
        entry[28 + i] = uint8_t(size >> (8 * i));
}

// One row of the table: damage is applied to a fresh base image, and both parameterized tests run
// on the result.
struct DamageCase {
    // Becomes the last part of the test's name, so it must be unique and hold just letters, digits
    // and underscores.
    const char* name;
    std::function<void(TestImage&)> damage;
    // The exact set of kinds: a kind too many fails the test as much as a missing one. Empty means
    // the check must pass the image.
    std::set<FindingKind> expected;
    // Whether fsck.fat -n finds fault with it too; the rest is damage that DOS would
    // trip over and fsck.fat lets pass.
    bool fsckReports;
};

const DamageCase damageCases[] = {
    {"clean", [](TestImage&) {}, {}, false},
    {"lost_clusters",
     [](TestImage& t) {
         // A well-formed chain, 10 -> 11 -> end, that no directory entry starts: being unreachable
         // is its one fault.
         t.setFat(10, 11);
         t.setFat(11, 0xFFF);
     },
     {FindingKind::lostClusters},
     true},
    {"cross_linked",
     [](TestImage& t) { t.putRootEntry(4, "SHARED  TXT", 0x20, 3, 512); },
     {FindingKind::crossLinked},
     true},
    {"chain_longer_than_size",
     [](TestImage& t) { setRootSize(t, 1, 100); },
     {FindingKind::chainTooLong},
     true},
    {"chain_shorter_than_size",
     [](TestImage& t) { setRootSize(t, 1, 2000); },
     {FindingKind::chainTooShort},
     true},
    {"size_without_clusters",
     [](TestImage& t) { t.putRootEntry(4, "EMPTY   TXT", 0x20, 0, 10); },
     {FindingKind::chainTooShort},
     true},
    {"chain_into_free",
     [](TestImage& t) { t.setFat(3, 0); },
     {FindingKind::chainIntoFree, FindingKind::chainTooShort},
     true},
    {"chain_into_bad",
     [](TestImage& t) { t.setFat(3, 0xFF7); },
     {FindingKind::chainIntoBad, FindingKind::chainTooShort},
     true},
    {"chain_out_of_range",
     [](TestImage& t) { t.setFat(3, 0xF00); },
     {FindingKind::chainOutOfRange},
     true},
    {"chain_into_reserved_value",
     [](TestImage& t) { t.setFat(3, 0xFF2); },
     {FindingKind::chainOutOfRange},
     true},
    {"start_cluster_out_of_range",
     [](TestImage& t) { t.putRootEntry(4, "FAR     TXT", 0x20, 4000, 10); },
     {FindingKind::chainOutOfRange, FindingKind::chainTooShort},
     true},
    {"chain_loop", [](TestImage& t) { t.setFat(3, 2); }, {FindingKind::chainLoop}, true},
    {"fat_copies_differ",
     [](TestImage& t) { t.bytes[t.fatOffset() + 9 * 512 + 30] = 0x77; },
     {FindingKind::fatCopiesDiffer},
     true},
    {"media_byte",
     [](TestImage& t) { t.bytes[21] = 0xF9; },
     {FindingKind::mediaByteMismatch},
     false},
    {"entries_past_end_marker",
     [](TestImage& t) {
         // An entry whose first byte is zero ends the directory. Slot 4 is cleared explicitly so
         // that the file put into slot 5 surely lies behind the marker.
         std::memset(t.bytes.data() + t.rootOffset() + 4 * 32, 0, 32);
         t.putRootEntry(5, "HIDDEN  TXT", 0x20, 6, 50);
         // The hidden file gets a proper one-cluster chain. As entryPastEnd is the one kind
         // expected, the check must not report cluster 6 as lost besides.
         t.setFat(6, 0xFFF);
     },
     {FindingKind::entryPastEnd},
     false},
    {"invalid_name",
     [](TestImage& t) { std::memcpy(t.bytes.data() + t.rootOffset() + 32, "RE?D", 4); },
     {FindingKind::badName},
     true},
    {"duplicate_name",
     [](TestImage& t) { t.putRootEntry(4, "README  TXT", 0x20, 0, 0); },
     {FindingKind::duplicateName},
     true},
    {"invalid_date",
     [](TestImage& t) { t.putRootEntry(4, "DATED   TXT", 0x20, 0, 0, uint16_t(13 << 5 | 1)); },
     {FindingKind::badDate},
     false},
    {"invalid_time",
     [](TestImage& t) { t.putRootEntry(4, "TIMED   TXT", 0x20, 0, 0, 0x2A21, uint16_t(25 << 11)); },
     {FindingKind::badDate},
     false},
    {"directory_looping_into_itself",
     [](TestImage& t) { t.putEntry(docsEntry(t, 3), "SELF       ", 0x10, 4, 0); },
     {FindingKind::directoryLoop},
     true},
    {"directory_in_free_cluster",
     [](TestImage& t) { t.setFat(4, 0); },
     {FindingKind::chainIntoFree, FindingKind::lostClusters},
     true},
    {"directory_past_image",
     [](TestImage& t) { t.putRootEntry(4, "FAR        ", 0x10, 3000, 0); },
     {FindingKind::chainOutOfRange},
     true},
    {"directory_with_size",
     [](TestImage& t) { setRootSize(t, 3, 512); },
     {FindingKind::badDirectorySize},
     true},
    {"wrong_dot",
     [](TestImage& t) { t.putEntry(docsEntry(t, 0), ".", 0x10, 9, 0); },
     {FindingKind::badDotEntry},
     true},
    {"wrong_dot_dot",
     [](TestImage& t) { t.putEntry(docsEntry(t, 1), "..", 0x10, 7, 0); },
     {FindingKind::badDotEntry},
     true},
    {"missing_dot_entries",
     [](TestImage& t) {
         // Both dot entries are replaced by empty files without clusters, under different names,
         // so that no chain or duplicate-name finding joins the expected one.
         t.putEntry(docsEntry(t, 0), "X       TXT", 0x20, 0, 0);
         t.putEntry(docsEntry(t, 1), "Y       TXT", 0x20, 0, 0);
     },
     {FindingKind::badDotEntry},
     true},
};

// Failures name the case, not its bytes.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// Collapses repeated findings of a kind and drops their order, so a case states what is wrong and
// not how often it is reported.
std::set<FindingKind> kindsOf(const VolumeCheck& check) {
    std::set<FindingKind> kinds;
    for (const Finding& finding : check.findings)
        kinds.insert(finding.kind);
    return kinds;
}

// One line per finding, kind name first, for failure messages; empty when there are no findings.
std::string describe(const VolumeCheck& check) {
    std::string text;
    for (const Finding& finding : check.findings)
        text += std::string(findingKindName(finding.kind)) + " " + findingText(finding) + "\n";
    return text;
}

// Holds no state; it ties the two TEST_P bodies below to the one table, so a new row is tested by
// both.
class VolumeCheckDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(VolumeCheckDamage, NamesEachFaultAndWhatItTouches) {
    const DamageCase& c = GetParam();
    TestImage test = baseImage();
    c.damage(test);
    MemoryImage volume;
    test.loadInto(volume);
    VolumeCheck check;
    // The result says whether the check could be made, not whether the volume is sound: it must be
    // true for the damaged images too, whose faults are in check.findings.
    ASSERT_TRUE(checkVolume(volume, check));
    EXPECT_EQ(kindsOf(check), c.expected) << describe(check);
    // The walk reads the image and nothing else: no byte changes.
    std::vector<uint8_t> after(test.bytes.size());
    // Reads the whole volume back after the check and compares it with the bytes loaded, damage
    // included.
    ASSERT_TRUE(volume.readBytes(0, uint32_t(after.size()), after.data()));
    EXPECT_TRUE(after == test.bytes);
}

// Everything fsck.fat -n finds fault with, the check finds too; where fsck.fat finds
// nothing, the check names only damage that DOS would trip over.
TEST_P(VolumeCheckDamage, AgreesWithFsckFat) {
    if (runCommand("command -v fsck.fat >/dev/null") != 0) GTEST_SKIP() << "no fsck.fat";
    const DamageCase& c = GetParam();
    TestImage test = baseImage();
    c.damage(test);
    ScratchFolder scratch;
    std::string image = scratch.file("damaged.img");
    // Both checkers are separate programs here, so the image has to be a file. The -n option keeps
    // fsck.fat from writing to it, and the check command then sees the same bytes.
    test.save(image);
    std::string fsckReport, ours;
    int fsckStatus = runCommand("fsck.fat -n " + shellQuote(image) + " 2>&1", &fsckReport);
    int ourStatus = runCli("check " + shellQuote(image), &ours);
    // Tests the table itself: fsckReports must match fsck.fat in both directions, so a wrong flag
    // fails even where the check is right.
    EXPECT_EQ(fsckStatus != 0, c.fsckReports) << fsckReport;
    if (fsckStatus != 0) {
        EXPECT_EQ(ourStatus, 1) << fsckReport << ours;
    }
    // Covers the cases fsck.fat passes as well: "media_byte" gives status 0 there and 1 here.
    EXPECT_EQ(ourStatus, c.expected.empty() ? 0 : 1) << ours;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VolumeCheckDamage, ::testing::ValuesIn(damageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             // Gives names such as
                             // Fixtures/VolumeCheckDamage.AgreesWithFsckFat/lost_clusters in place
                             // of bare index numbers.
                             return std::string(info.param.name);
                         });

TEST(VolumeCheck, NamesBothFilesOfACrossLinkAndCountsWhatItWalked) {
    TestImage test = baseImage();
    // SHARED.TXT starts in the second cluster of README.TXT. Its 512 bytes fill that one cluster,
    // so no length finding is added.
    test.putRootEntry(4, "SHARED  TXT", 0x20, 3, 512);
    MemoryImage volume;
    test.loadInto(volume);
    VolumeCheck check;
    ASSERT_TRUE(checkVolume(volume, check));
    ASSERT_EQ(check.findings.size(), 1u);
    EXPECT_EQ(findingText(check.findings[0]), "\\SHARED.TXT: shares cluster 3 with \\README.TXT");
    // README.TXT, A.TXT and SHARED.TXT. The label, the deleted entry, "." and ".." are not
    // counted, nor is the root among the directories.
    EXPECT_EQ(check.files, 3u);
    EXPECT_EQ(check.directories, 1u);
    std::vector<std::string> paths;
    for (const CheckedEntry& entry : check.entries)
        paths.push_back(entry.path);
    // The order matters: a directory's contents follow it directly, before the next entry of its
    // parent. That is also why SHARED.TXT, reached last, is the subject of the finding and
    // README.TXT the earlier owner.
    EXPECT_EQ(paths, (std::vector<std::string>{"\\README.TXT", "\\DOCS", "\\DOCS\\A.TXT",
                                               "\\SHARED.TXT"}));
}

TEST(VolumeCheck, ShowsHostileNamesWithoutTheirControlCharacters) {
    TestImage test = baseImage();
    // Six bytes replace "README" and leave its padding and extension. ESC [ 2 J would clear a
    // terminal if printed raw; the subject must show "_" for the ESC and keep the printable rest.
    std::memcpy(test.bytes.data() + test.rootOffset() + 32, "RE\x1b[2J", 6);
    MemoryImage volume;
    test.loadInto(volume);
    VolumeCheck check;
    ASSERT_TRUE(checkVolume(volume, check));
    ASSERT_EQ(check.findings.size(), 1u);
    EXPECT_EQ(check.findings[0].subject, "\\RE_[2J.TXT");
}

TEST(VolumeCheck, ListsLostClustersAsRuns) {
    TestImage test = baseImage();
    // Each cluster is its own chain, ended at once, so the runs in the message come from
    // neighbouring numbers and not from FAT links. Six clusters of 512 bytes make the 3072.
    for (uint16_t cluster : {20, 21, 22, 30, 40, 41})
        test.setFat(cluster, 0xFFF);
    MemoryImage volume;
    test.loadInto(volume);
    VolumeCheck check;
    ASSERT_TRUE(checkVolume(volume, check));
    ASSERT_EQ(check.findings.size(), 1u);
    EXPECT_EQ(findingText(check.findings[0]),
              "clusters 20-22, 30, 40-41: 6 clusters (3072 bytes) in use that no file or "
              "directory reaches");
}

// Three statuses are fixed here: 0 for no damage, 1 for a finding or a file that is no image, 2
// for a call without files.
TEST(CheckCommand, ExitStatusSaysWhetherAnythingIsWrong) {
    ScratchFolder scratch;
    TestImage clean = baseImage();
    clean.save(scratch.file("clean.img"));
    TestImage lost = baseImage();
    lost.setFat(10, 0xFFF);
    lost.save(scratch.file("lost.img"));
    writeHostFile(scratch.file("notes.txt"), std::string("not an image"));

    std::string output;
    EXPECT_EQ(runCli("check " + shellQuote(scratch.file("clean.img")), &output), 0);
    EXPECT_NE(output.find("clean.img: no damage found"), std::string::npos) << output;
    output.clear();
    // One damaged image decides the status of the whole call, although the first file is clean.
    EXPECT_EQ(runCli("check " + shellQuote(scratch.file("clean.img")) + " " +
                         shellQuote(scratch.file("lost.img")),
                     &output),
              1);
    EXPECT_NE(output.find("lost.img: cluster 10: 1 cluster (512 bytes) in use that no file or "
                          "directory reaches [lost-clusters]"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("lost.img: 1 finding"), std::string::npos) << output;
    output.clear();
    EXPECT_EQ(runCli("check " + shellQuote(scratch.file("notes.txt")) + " 2>&1", &output), 1);
    EXPECT_NE(output.find("is not a floppy image"), std::string::npos) << output;
    EXPECT_EQ(runCli("check 2>/dev/null"), 2);
}

} // namespace

namespace {

// The shared collection of real floppies, when this machine has it: beside the project's
// folder, or where QUORVANE_CORPUS points.
std::string corpusFolder() {
    // The variable wins over the default place. Whether the folder exists is left to the caller,
    // which skips the test if it does not.
    if (const char* set = std::getenv("QUORVANE_CORPUS")) return set;
    return std::string(QUORVANE_SOURCE_DIR) + "/../shared/corpus/real-floppies";
}

// Where fsck.fat finds nothing wrong with a real disk, the check finds nothing either,
// but for entries behind an end marker: DOS stops there, fsck.fat reads on.
TEST(CheckCommand, FindsNothingInRealDisksThatFsckFatPasses) {
    std::string folder = corpusFolder();
    if (runCommand("test -d " + shellQuote(folder)) != 0) GTEST_SKIP() << "no corpus at " << folder;
    if (runCommand("command -v fsck.fat >/dev/null && command -v xz >/dev/null") != 0)
        GTEST_SKIP() << "no fsck.fat or xz";
    std::string listing;
    runCommand("ls " + shellQuote(folder) + " | grep '\\.img\\.xz$'", &listing);
    ScratchFolder scratch;
    // One scratch file serves all disks: each round's redirection overwrites the image before it.
    std::string image = scratch.file("disk.img");
    size_t compared = 0;
    for (const std::string& name : linesOf(listing)) {
        ASSERT_EQ(
            runCommand("xz -dc " + shellQuote(folder + "/" + name) + " > " + shellQuote(image)), 0);
        // Disks that fsck.fat faults are left out, since this comparison runs one way: it looks
        // for false alarms of the check.
        if (runCommand("fsck.fat -n " + shellQuote(image) + " >/dev/null 2>&1") != 0) continue;
        ++compared;
        std::string ours;
        runCli("check " + shellQuote(image) + " 2>&1", &ours);
        std::string unexplained;
        for (const std::string& line : linesOf(ours)) {
            // A finding's line ends with its kind in brackets, as in "[lost-clusters]"; that tells
            // it from the summary lines, which are passed over.
            bool finding = !line.empty() && line.back() == ']';
            if (finding && line.find("[entry-past-end]") == std::string::npos)
                unexplained += line + "\n";
        }
        EXPECT_EQ(unexplained, "") << name;
    }
    // Without this the test would pass having compared nothing, as with an empty folder or when
    // fsck.fat faults every disk.
    EXPECT_GT(compared, 0u);
}

} // namespace
