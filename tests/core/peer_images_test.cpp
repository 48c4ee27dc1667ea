// SPDX-License-Identifier: GPL-3.0-or-later
// Images written by the real FAT tools must load and list exactly as those tools see them.

#include "image/image_file.h"
#include "image/memory_image.h"
#include "platform/dos_time.h"

#include "test_support.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace {

// The name ends up in the test's name, so it must be unique and hold only letters, digits and
// underscores, as GoogleTest requires.
struct PeerFormat {
    const char* name;
    // Used as a printf format with one string argument that is already shell-quoted, so it needs
    // exactly one %s, no quotes around it, and any other percent sign doubled.
    const char* makeCommand; // %s is the image path
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const PeerFormat& f, std::ostream* out) { *out << f.name; }

// One line of a directory listing, in the form both sides can produce.
struct Listed {
    std::string name; // "readme.txt", lower case
    std::string size; // bytes, or "<DIR>"
    int year, month, day, hour, minute;
    // Ordering looks at the name alone, so a set keeps one entry per name and drops a second.
    // Comparing two sets uses operator== instead, which also catches a wrong size or date.
    bool operator<(const Listed& o) const { return name < o.name; }
    bool operator==(const Listed& o) const {
        return name == o.name && size == o.size && year == o.year && month == o.month &&
               day == o.day && hour == o.hour && minute == o.minute;
    }
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
    return out << l.name << " " << l.size << " " << l.year << "-" << l.month << "-" << l.day << " "
               << l.hour << ":" << l.minute;
}

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, hence the cast for characters of 0x80 and
    // above.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Shell assignments in front of a command hold for that command only, so each call needs its own
// wrapping.
std::string mtools(const std::string& command) {
    return "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command;
}

// What mdir shows for one directory ("::/a/b"), without "." and "..".
std::set<Listed> mdirListing(const std::string& image, const std::string& directory,
                             std::string* label = nullptr, uint64_t* freeBytes = nullptr) {
    std::string output;
    runCommand(mtools("mdir -i " + shellQuote(image) + " " + shellQuote("::" + directory)),
               &output);
    std::set<Listed> result;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind at position 0 tests for a prefix, here 22 characters long. Without a label pointer
        // the line falls through and is dropped below for its leading blank.
        if (line.rfind(" Volume in drive : is ", 0) == 0 && label) {
            *label = line.substr(22);
            while (!label->empty() && label->back() == ' ')
                label->pop_back();
            continue;
        }
        // Only the digits before the words are kept, so grouping blanks vanish: "1 457 664 bytes
        // free" gives 1457664.
        if (line.find("bytes free") != std::string::npos && freeBytes) {
            std::string digits;
            for (char c : line.substr(0, line.find("bytes free")))
                if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
            *freeBytes = std::stoull(digits);
            continue;
        }
        // Headers and totals are skipped here. The minimum length also keeps the fixed-column
        // substr calls below from throwing.
        if (line.size() < 30 || line[0] == ' ' || line.rfind("Directory for", 0) == 0) continue;
        // The short name is in columns 0-7 and the extension in 9-11, both padded with blanks:
        // "README   TXT" becomes readme.txt.
        std::string name = line.substr(0, 8), ext = line.substr(9, 3);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        while (!ext.empty() && ext.back() == ' ')
            ext.pop_back();
        if (name == "." || name == "..") continue;
        Listed l;
        l.name = lower(ext.empty() ? name : name + "." + ext);
        std::istringstream rest(line.substr(12));
        std::string date, time;
        // Extraction skips runs of blanks and stops after the time, so a long name at the end of
        // the line is not read.
        rest >> l.size >> date >> time;
        std::sscanf(date.c_str(), "%d-%d-%d", &l.year, &l.month, &l.day);
        std::sscanf(time.c_str(), "%d:%d", &l.hour, &l.minute);
        result.insert(l);
    }
    return result;
}

// Our listing of every directory, by its path in mtools' form ("/a/b").
void ourListing(FatVolume& image, const std::string& path,
                std::map<std::string, std::set<Listed>>& out) {
    // This lists the volume's current directory; path only labels it, so the caller must have
    // entered the matching directory first.
    std::vector<FileEntry> entries = image.fileList(sortByName);
    // Indexing creates the entry even for an empty directory, so it is counted too. References
    // into a std::map stay valid while the recursion adds more.
    std::set<Listed>& here = out[path.empty() ? "/" : path];
    for (const FileEntry& e : entries) {
        // Besides matching mdirListing, this keeps the recursion from following a directory back
        // to itself or its parent.
        if (!std::strcmp(e.displayName, "..") || !std::strcmp(e.displayName, ".")) continue;
        DosDateTime when = decodeDosDateTime(e.date, e.time);
        here.insert({e.displayName, e.isDirectory ? "<DIR>" : std::to_string(e.size), when.year,
                     when.month, when.day, when.hour, when.minute});
        if (e.isDirectory) {
            ASSERT_TRUE(image.enterDirectory(e.nodeIndex));
            ourListing(image, path + "/" + e.displayName, out);
            // The volume has one current directory, so it must be back at this level before the
            // next entry is entered.
            ASSERT_TRUE(image.goUp());
        }
    }
}

class PeerImages : public testing::TestWithParam<PeerFormat> {
  protected:
    void SetUp() override {
        if (runCommand("command -v mformat mkfs.fat >/dev/null") != 0)
            GTEST_SKIP() << "mtools or dosfstools missing";
        image = folder.file("peer.img");
        char command[512];
        std::snprintf(command, sizeof command, GetParam().makeCommand, shellQuote(image).c_str());
        ASSERT_EQ(runCommand(mtools(command) + " >/dev/null"), 0) << command;

        // Files with known dates, an empty one, a long name and three directory levels.
        writeHostFile(folder.file("readme.txt"), std::string("hello, floppy\r\n"));
        // The boundary case: size 0.
        writeHostFile(folder.file("empty.dat"), std::string());
        writeHostFile(folder.file("big.bin"), std::string(5000, 'x'));
        writeHostFile(folder.file("A long file name.txt"), std::string("long"));
        writeHostFile(folder.file("deep.txt"), std::string(1500, 'd'));
        // FAT times count in steps of two seconds, so the seconds chosen here are even and survive
        // the copy exactly.
        runCommand("touch -d '1995-07-21 14:33:08' " + shellQuote(folder.file("readme.txt")));
        runCommand("touch -d '1988-01-02 03:04:06' " + shellQuote(folder.file("empty.dat")));
        runCommand("touch -d '2003-11-30 23:58:58' " + shellQuote(folder.file("deep.txt")));
        std::string i = " -i " + shellQuote(image) + " ";
        ASSERT_EQ(runCommand(mtools("mmd" + i + "::a ::a/b ::a/b/c ::other")), 0);
        // -m keeps the host file's modification time; without it the dates set above would be
        // lost.
        ASSERT_EQ(runCommand(mtools("mcopy -m" + i + shellQuote(folder.file("readme.txt")) + " " +
                                    shellQuote(folder.file("empty.dat")) + " " +
                                    shellQuote(folder.file("A long file name.txt")) + " ::")),
                  0);
        ASSERT_EQ(runCommand(mtools("mcopy -m" + i + shellQuote(folder.file("big.bin")) + " ::a")),
                  0);
        ASSERT_EQ(
            runCommand(mtools("mcopy -m" + i + shellQuote(folder.file("deep.txt")) + " ::a/b/c")),
            0);
        ASSERT_EQ(runCommand(mtools("mlabel" + i + "::MYLABEL")), 0);
    }
    ScratchFolder folder;
    std::string image;
};

TEST_P(PeerImages, ListAsMtoolsDoes) {
    MemoryImage ours;
    ASSERT_EQ(loadImageFile(ours, image), 1u);
    ASSERT_TRUE(ours.mount());
    std::map<std::string, std::set<Listed>> listing;
    ourListing(ours, "", listing);
    // The loop below walks only our own listing, so a directory we missed would go unnoticed
    // without this count.
    ASSERT_EQ(listing.size(), 5u); // the root, a, a/b, a/b/c, other
    for (const auto& [path, entries] : listing)
        EXPECT_EQ(entries, mdirListing(image, path)) << "directory " << path;

    std::string label;
    uint64_t mtoolsFree = 0;
    mdirListing(image, "/", &label, &mtoolsFree);
    ASSERT_TRUE(ours.label());
    // Our label keeps its padding to 11 characters while mdirListing strips it, so MYLABEL gets
    // four blanks back.
    EXPECT_EQ(*ours.label(), (label + "           ").substr(0, 11));
    EXPECT_EQ(ours.freeBytes(), mtoolsFree);
}

TEST_P(PeerImages, SecondsAndTheCommandLineAgree) {
    std::string output;
    ASSERT_EQ(runCli("ls -R " + shellQuote(image), &output), 0);
    // mdir shows no seconds, so they are checked here. The size is 13 characters of text plus CR
    // and LF, 15 bytes.
    EXPECT_NE(output.find("1995-07-21 14:33:08         15  \\readme.txt\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("1988-01-02 03:04:06          0  \\empty.dat\n"), std::string::npos);
    EXPECT_NE(output.find("2003-11-30 23:58:58       1500  \\a\\b\\c\\deep.txt\n"),
              std::string::npos);
    // No date is expected here because mmd stamps the directory with the time of the run.
    EXPECT_NE(output.find("<DIR>  \\a\\b\n"), std::string::npos);

    std::string info;
    ASSERT_EQ(runCli("info " + shellQuote(image), &info), 0);
    uint64_t mtoolsFree = 0;
    mdirListing(image, "/", nullptr, &mtoolsFree);
    EXPECT_NE(info.find("free bytes:         " + std::to_string(mtoolsFree) + "\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("label:              MYLABEL\n"), std::string::npos) << info;
}

// Each format runs both tests, which makes twelve cases with names such as
// Tools/PeerImages.ListAsMtoolsDoes/mkfs720.
INSTANTIATE_TEST_SUITE_P(Tools, PeerImages,
                         testing::Values(PeerFormat{"mformat1440", "mformat -C -f 1440 -i %s ::"},
                                         PeerFormat{"mformat720", "mformat -C -f 720 -i %s ::"},
                                         PeerFormat{"mformat1200", "mformat -C -f 1200 -i %s ::"},
                                         PeerFormat{"mformat360", "mformat -C -f 360 -i %s ::"},
                                         PeerFormat{"mkfs1440", "mkfs.fat -C %s 1440"},
                                         PeerFormat{"mkfs720", "mkfs.fat -C %s 720"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
