// SPDX-License-Identifier: GPL-3.0-or-later
// Long file names: read from sets that other systems wrote (and from damaged ones), shown
// and extracted only when asked for, written by injection and directory creation so that
// mtools, fsck.fat and the kernel read them back.

#include "fs_test_support.h"
#include "image_builder.h"
#include "test_support.h"
#include "vm_test_support.h"

#include "image/directory_create.h"
#include "image/extract.h"
#include "image/inject.h"
#include "image/long_name.h"
#include "image/memory_image.h"
#include "image/new_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

std::string q(const std::string& text) { return shellQuote(text); }

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

std::string text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The pieces of a long name, written by hand so that the reader is not checked against
// our own writer: ordinal, 13 UTF-16 units (0x0000 then 0xFFFF after the name), 0x0F,
// the checksum.
std::vector<std::vector<uint8_t>> handMadePieces(const std::u16string& name,
                                                 const std::string& name11) {
    static const int offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    uint8_t sum = 0;
    for (char c : name11)
        sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + uint8_t(c));
    size_t count = (name.size() + 12) / 13;
    std::vector<std::vector<uint8_t>> pieces;
    for (size_t k = count; k >= 1; --k) {
        std::vector<uint8_t> piece(32, 0);
        piece[0] = uint8_t(k | (k == count ? 0x40 : 0));
        piece[11] = 0x0F;
        piece[13] = sum;
        for (size_t i = 0; i < 13; ++i) {
            size_t at = (k - 1) * 13 + i;
            uint16_t unit = at < name.size() ? name[at] : at == name.size() ? 0 : 0xFFFF;
            piece[offsets[i]] = uint8_t(unit);
            piece[offsets[i] + 1] = uint8_t(unit >> 8);
        }
        pieces.push_back(piece);
    }
    return pieces;
}

void putRaw(TestImage& test, uint32_t slot, const std::vector<uint8_t>& entry) {
    std::copy(entry.begin(), entry.end(), test.bytes.begin() + test.rootOffset() + slot * 32);
}

// Root: the pieces (changed by damage), then the short entry of a one-cluster file.
std::vector<FileEntry> listedWith(const std::u16string& name,
                                  void (*damage)(std::vector<std::vector<uint8_t>>&)) {
    TestImage test;
    std::string shortName = "LONGNA~1TXT";
    std::vector<std::vector<uint8_t>> pieces = handMadePieces(name, shortName);
    if (damage) damage(pieces);
    uint32_t slot = 0;
    for (const auto& piece : pieces)
        putRaw(test, slot++, piece);
    test.putRootEntry(slot, shortName, 0x20, 2, 3);
    test.setFat(2, 0xFFF);
    MemoryImage image;
    test.loadInto(image);
    return image.fileList(sortNone, true);
}

TEST(LongNamesRead, WholeSetsGiveTheirNameAndDamagedOnesTheShortName) {
    struct Case {
        const char* what;
        std::u16string name;
        void (*damage)(std::vector<std::vector<uint8_t>>&);
        std::string expected;
    };
    const Case cases[] = {
        {"two pieces", u"Long name of a letter.txt", nullptr, "Long name of a letter.txt"},
        {"exactly one piece, no end mark", u"Thirteen char", nullptr, "Thirteen char"},
        {"surrogate pair", u"note \U0001F600.txt", nullptr, "note \xF0\x9F\x98\x80.txt"},
        {"latin letters", u"caf\u00E9 cr\u00E8me.doc", nullptr, "caf\xC3\xA9 cr\xC3\xA8me.doc"},
        {"wrong checksum", u"Long name of a letter.txt",
         [](auto& p) {
             for (auto& piece : p)
                 piece[13] ^= 1;
         },
         "LONGNA~1.TXT"},
        {"pieces swapped", u"Long name of a letter.txt", [](auto& p) { std::swap(p[0], p[1]); },
         "LONGNA~1.TXT"},
        {"first piece lost", u"Long name of a letter.txt", [](auto& p) { p[0][0] = 0xE5; },
         "LONGNA~1.TXT"},
        {"middle piece lost", u"A name long enough for three pieces.txt",
         [](auto& p) { p[1][0] = 0xE5; }, "LONGNA~1.TXT"},
        {"no end flag", u"Long name of a letter.txt", [](auto& p) { p[0][0] &= ~0x40; },
         "LONGNA~1.TXT"},
        {"lone surrogate", u"bad \xD800 half", nullptr, "LONGNA~1.TXT"},
        {"slash inside", u"a/b", nullptr, "LONGNA~1.TXT"},
        {"dot dot", u"..", nullptr, "LONGNA~1.TXT"},
        {"ordinal past twenty", u"x", [](auto& p) { p[0][0] = 0x40 | 21; }, "LONGNA~1.TXT"},
    };
    for (const Case& c : cases) {
        std::vector<FileEntry> list = listedWith(c.name, c.damage);
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_EQ(list[0].givenName, c.expected) << c.what;
        // Without long names the entry reads exactly as it always did.
        EXPECT_STREQ(list[0].displayName, "longna~1.txt") << c.what;
    }
}

TEST(LongNamesRead, ASetNeverPassesToTheNextFile) {
    // The pieces of a file that was deleted (its short entry only) stand before another
    // file's entry: the checksum tells them apart.
    TestImage test;
    std::vector<std::vector<uint8_t>> pieces = handMadePieces(u"Old report.txt", "OLDREP~1TXT");
    putRaw(test, 0, pieces[0]);
    putRaw(test, 1, pieces[1]);
    test.putRootEntry(2, "OTHER   TXT", 0x20);
    // A second set broken by a label between pieces and entry.
    pieces = handMadePieces(u"Labelled away.txt", "LABELL~1TXT");
    putRaw(test, 3, pieces[0]);
    putRaw(test, 4, pieces[1]);
    test.putRootEntry(5, "MYDISK     ", 0x08);
    test.putRootEntry(6, "LABELL~1TXT", 0x20);
    MemoryImage image;
    test.loadInto(image);
    std::vector<FileEntry> list = image.fileList(sortNone, true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].givenName, "OTHER.TXT");
    EXPECT_EQ(list[1].givenName, "LABELL~1.TXT");
    EXPECT_TRUE(image.label().has_value());
}

TEST(LongNamesRead, CaseBitsAndSortingByGivenNames) {
    TestImage test;
    test.putRootEntry(0, "README  TXT", 0x20);
    test.bytes[test.rootOffset() + 12] = 0x18; // both parts in small letters
    test.putRootEntry(1, "LOWER   TXT", 0x20);
    test.bytes[test.rootOffset() + 32 + 12] = 0x08; // the base only
    test.putRootEntry(2, "ZETA    TXT", 0x20);
    std::vector<std::vector<uint8_t>> pieces = handMadePieces(u"alpha file.txt", "ALPHAF~1TXT");
    putRaw(test, 3, pieces[0]);
    putRaw(test, 4, pieces[1]);
    test.putRootEntry(5, "ALPHAF~1TXT", 0x20);
    MemoryImage image;
    test.loadInto(image);
    std::vector<std::string> names;
    for (const FileEntry& entry : image.fileList(sortByName, true))
        names.push_back(entry.givenName);
    EXPECT_EQ(names,
              (std::vector<std::string>{"alpha file.txt", "lower.TXT", "readme.txt", "ZETA.TXT"}));
    // Without long names: short names, sorted by them, no given names.
    names.clear();
    for (const FileEntry& entry : image.fileList(sortByName)) {
        EXPECT_TRUE(entry.givenName.empty());
        names.push_back(entry.displayName);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"alphaf~1.txt", "lower.txt", "readme.txt", "zeta.txt"}));
}

class LongNamesPeers : public ::testing::Test {
  protected:
    void SetUp() override {
        source = scratch.file("source");
        fs::create_directories(source + "/My Documents/Old Letters");
        writeHostFile(source + "/A long name for a file.text", "first");
        writeHostFile(source + "/readme.txt", "small letters");
        writeHostFile(source + "/ReadMe2.Txt", "mixed case");
        writeHostFile(source + "/PLAIN.TXT", "capitals");
        writeHostFile(source + "/.hidden settings", "leading dot");
        writeHostFile(source + "/caf\xC3\xA9 cr\xC3\xA8me.doc", "latin");
        writeHostFile(source + "/My Documents/Letter to the editor.doc", "letter");
        for (int i = 0; i < 14; ++i) // more entries than the directory's first cluster holds
            writeHostFile(source + "/My Documents/Old Letters/Letter number " + std::to_string(i) +
                              ".txt",
                          "letter " + std::to_string(i));
    }

    // The source tree, injected and made with long names into image.
    void injectSource(const std::string& image) {
        std::string files;
        for (const char* name : {"A long name for a file.text", "readme.txt", "ReadMe2.Txt",
                                 "PLAIN.TXT", ".hidden settings", "caf\xC3\xA9 cr\xC3\xA8me.doc"})
            files += " " + q(source + "/" + name);
        ASSERT_EQ(runCli("inject --long-names " + q(image) + files), 0);
        ASSERT_EQ(runCli("mkdir --long-names " + q(image) + " 'My Documents'"), 0);
        ASSERT_EQ(runCli("mkdir --long-names " + q(image) + " 'my documents/Old Letters'"), 0);
        ASSERT_EQ(runCli("inject --long-names --dir 'My Documents' " + q(image) + " " +
                         q(source + "/My Documents/Letter to the editor.doc")),
                  0);
        std::string letters;
        for (int i = 0; i < 14; ++i)
            letters += " " + q(source + "/My Documents/Old Letters/Letter number " +
                               std::to_string(i) + ".txt");
        ASSERT_EQ(
            runCli("inject --long-names --dir '/My Documents/Old Letters' " + q(image) + letters),
            0);
    }

    // mtools' view of the image, extracted whole.
    std::set<std::string> extractedByMtools(const std::string& image, const std::string& folder) {
        fs::create_directory(folder);
        EXPECT_EQ(runCommand("mcopy -s -n -m -i " + q(image) + " '::*' " + q(folder) + " 2>&1"), 0);
        return treeOf(folder);
    }

    // Every path below a folder with the file's bytes.
    static std::set<std::string> treeOf(const std::string& folder) {
        std::set<std::string> items;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            std::string name = fs::relative(item.path(), folder).string();
            items.insert(item.is_directory() ? name + "/"
                                             : name + "=" + text(readHostFile(item.path())));
        }
        return items;
    }

    ScratchFolder scratch;
    std::string source;
};

TEST_F(LongNamesPeers, AnMtoolsDiskExtractsUnderTheNamesMtoolsShows) {
    std::string image = scratch.file("mtools.img");
    ASSERT_EQ(runCommand("mformat -C -f 1440 -i " + q(image) + " ::"), 0);
    ASSERT_EQ(runCommand("cd " + q(source) + " && mcopy -s -m -i " + q(image) + " * .hidden* ::"),
              0);
    std::set<std::string> theirs = extractedByMtools(image, scratch.file("theirs"));

    std::string ours = scratch.file("ours");
    fs::create_directory(ours);
    ASSERT_EQ(runCli("extract --long-names -m create -d " + q(ours) + " " + q(image)), 0);
    EXPECT_EQ(treeOf(ours), theirs);
    EXPECT_EQ(treeOf(ours), treeOf(source));

    // Listed by long name, into directories named so; without the option, as before.
    std::string listing;
    ASSERT_EQ(runCli("ls -R --long-names " + q(image) + " '/my documents/old letters'", &listing),
              0);
    EXPECT_NE(listing.find("\\My Documents\\Old Letters\\Letter number 13.txt"), std::string::npos)
        << listing;
    std::string plainListing;
    ASSERT_EQ(runCli("ls " + q(image), &plainListing), 0);
    EXPECT_NE(plainListing.find("\\mydocu~1"), std::string::npos) << plainListing;
    EXPECT_EQ(plainListing.find("My Documents"), std::string::npos) << plainListing;

    std::string shortOnes = scratch.file("short");
    fs::create_directory(shortOnes);
    ASSERT_EQ(runCli("extract -m create -d " + q(shortOnes) + " " + q(image)), 0);
    EXPECT_TRUE(namesIn(shortOnes).count("alongn~1.tex"));
    EXPECT_TRUE(namesIn(shortOnes).count("readme.txt"));
}

TEST_F(LongNamesPeers, InjectedLongNamesReadBackInMtoolsAndPassFsck) {
    std::string image = scratch.file("ours.img");
    ASSERT_EQ(runCli("new -f 720K " + q(image)), 0);
    ASSERT_NO_FATAL_FAILURE(injectSource(image));

    std::string report;
    EXPECT_EQ(runCommand("fsck.fat -n " + q(image) + " 2>&1", &report), 0) << report;
    EXPECT_EQ(extractedByMtools(image, scratch.file("theirs")), treeOf(source));

    // The aliases are numbered where the name needed one, and only there; small letters
    // alone take the case bits, as mtools writes them.
    std::string listing;
    ASSERT_EQ(runCommand("mdir -i " + q(image) + " ::", &listing), 0);
    for (const char* shown :
         {"ALONGN~1 TEX", "A long name for a file.text", "readme   txt", "README2  TXT",
          "ReadMe2.Txt", "PLAIN    TXT", "HIDDEN~1", "MYDOCU~1     <DIR>", "My Documents"})
        EXPECT_NE(listing.find(shown), std::string::npos) << shown << "\n" << listing;
    ASSERT_EQ(runCommand("mdir -i " + q(image) + " '::My Documents/Old Letters'", &listing), 0);
    EXPECT_NE(listing.find("LETTER~9 TXT"), std::string::npos) << listing;
    EXPECT_NE(listing.find("LETTE~10 TXT"), std::string::npos) << listing;

    // Our own tool reads them back the same.
    std::string ours = scratch.file("ours");
    fs::create_directory(ours);
    ASSERT_EQ(runCli("extract --long-names -m create -d " + q(ours) + " " + q(image)), 0);
    EXPECT_EQ(treeOf(ours), treeOf(source));
}

// mtools keeps names that are no 8.3 names as long names with numbered aliases. A new
// name is checked against those long names too, with or without --long-names and in
// any script's letters, and refused naming the entry that has it; other names still go.
TEST_F(LongNamesPeers, NewNamesThatALongNameHoldsAreRefusedWithOrWithoutTheOption) {
    std::string original = scratch.file("mtools.img");
    ASSERT_EQ(runCommand("mformat -C -f 1440 -i " + q(original) + " ::"), 0);
    ASSERT_EQ(runCommand("mmd -i " + q(original) + " \"::{'\" ::very-long-dir-name"), 0);
    for (const char* name : {"x'y", "\xCE\xB1\xCE\xB2\xCE\xB3 long.txt"}) // alpha beta gamma
        writeHostFile(scratch.file(name), std::string(name));
    ASSERT_EQ(runCommand("cd " + q(scratch.path()) + " && mcopy -i " + q(original) +
                         " \"x'y\" '\xCE\xB1\xCE\xB2\xCE\xB3 long.txt' ::"),
              0);
    // The same Greek name in capitals, and names no short name clashes with.
    const std::string capitals = "\xCE\x91\xCE\x92\xCE\x93 LONG.TXT";
    for (const std::string& name : {capitals, std::string("x'z")})
        writeHostFile(scratch.file(name), name);
    const std::string image = scratch.file("changed.img");

    const struct {
        std::string command;
        std::string refusal; // empty: the change is made
    } cases[] = {
        {"mkdir IMAGE \"{'\"", "the entry {' ({_~1)"},
        {"mkdir --long-names IMAGE \"{'\"", "the entry {' ({_~1)"},
        {"mkdir IMAGE very-long-dir-name", "the entry very-long-dir-name (VERY-L~1)"},
        {"mkdir IMAGE VERY-LONG-DIR-NAME", "the entry very-long-dir-name (VERY-L~1)"},
        {"inject IMAGE " + q(scratch.file("x'y")), "the entry x'y (X_Y~1)"},
        {"inject IMAGE " + q(scratch.file(capitals)),
         "the entry \xCE\xB1\xCE\xB2\xCE\xB3 long.txt (___LON~1.TXT)"},
        {"inject --long-names IMAGE " + q(scratch.file(capitals)),
         "the entry \xCE\xB1\xCE\xB2\xCE\xB3 long.txt (___LON~1.TXT)"},
        {"inject IMAGE " + q(scratch.file("x'z")), ""},
        {"mkdir IMAGE very-long-dir", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        fs::copy_file(original, image, fs::copy_options::overwrite_existing);
        std::string command = c.command;
        command.replace(command.find("IMAGE"), 5, q(image));
        std::string output;
        int status = runCli(command + " 2>&1", &output);
        if (c.refusal.empty()) {
            EXPECT_EQ(status, 0) << output;
            std::string report;
            EXPECT_EQ(runCommand("fsck.fat -n " + q(image) + " 2>&1", &report), 0) << report;
            continue;
        }
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find("an entry of that name exists: " + c.refusal), std::string::npos)
            << output;
        EXPECT_EQ(readHostFile(image), readHostFile(original));
    }
}

TEST(LongNamesWrite, LettersOfEveryScriptCompareWithoutRegardToCase) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"readme.txt", "README.TXT", true},
        {"\xC3\xA4rger", "\xC3\x84RGER", true},                         // Latin-1
        {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93", true}, // Greek
        {"\xCF\x82", "\xCE\xA3", true},                                 // final sigma
        {"\xD0\xB6\xD1\x83\xD0\xBA", "\xD0\x96\xD0\xA3\xD0\x9A", true}, // Cyrillic
        {"\xC5\x91", "\xC5\x90", true},                                 // Latin Extended-A
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", true},                 // Deseret, past UTF-16
        {"stra\xC3\x9F"
         "e",
         "STRASSE", false}, // one character is never two
        {"\xCE\xB1", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameLongName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(LongNamesWrite, TakenNamesTooLongNamesAndFullRoots) {
    ScratchFolder scratch;
    MemoryImage image;
    ASSERT_TRUE(newImage(image, 13));
    auto host = [&](const std::string& name) {
        std::string path = scratch.file(name);
        writeHostFile(path, name);
        return path;
    };
    ASSERT_TRUE(injectFile(image, host("Annual Report.txt"), true));
    // Another case of the same long name, or of a short name, is the same name.
    EXPECT_EQ(injectFile(image, host("ANNUAL report.TXT"), true).failure, Failure::nameTaken);
    EXPECT_EQ(injectFile(image, host("annual~1.txt"), true).failure, Failure::nameTaken);
    // A second long name of the same start takes the next alias.
    ASSERT_TRUE(injectFile(image, host("Annual Reports.txt"), true));
    std::vector<FileEntry> list = image.fileList(sortNone, true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(std::string(list[1].name, 11), "ANNUAL~2TXT");
    EXPECT_EQ(list[1].givenName, "Annual Reports.txt");

    EXPECT_TRUE(injectFile(image, host(std::string(251, 'n') + ".txt"), true));
    // (No host file name is that long: the name of a new directory is.)
    EXPECT_EQ(makeDirectory(image, std::string(252, 'n') + ".txt", true).failure, Failure::badName);
    EXPECT_EQ(makeDirectory(image, "...", true).failure, Failure::badName);

    // A name of 255 characters takes 20 pieces and its entry: 21 slots side by side.
    // Fill the root to 224 - 20 slots: one short of room.
    std::vector<uint8_t> before;
    uint32_t used = 2 * 3 + 21;
    for (uint32_t i = 0; used < 224 - 20; ++i, ++used)
        ASSERT_TRUE(injectFile(image, host("F" + std::to_string(i)), true));
    before = imageBytes(image);
    EXPECT_EQ(injectFile(image, host(std::string(250, 'm') + ".doc"), true).failure,
              Failure::directoryFull);
    EXPECT_EQ(imageBytes(image), before);
    EXPECT_TRUE(injectFile(image, host("short name"), true)); // 2 slots still fit
}

TEST(LongNamesExtract, NamesTheHostTakesForOneAreNumberedAndTold) {
    TestImage test;
    uint32_t slot = 0;
    auto file = [&](const std::u16string& longName, const std::string& name11, uint16_t cluster,
                    const std::string& content) {
        if (!longName.empty())
            for (const auto& piece : handMadePieces(longName, name11))
                putRaw(test, slot++, piece);
        test.putRootEntry(slot++, name11, 0x20, cluster, uint32_t(content.size()));
        test.setFat(cluster, 0xFFF);
        std::copy(content.begin(), content.end(), test.bytes.begin() + test.clusterOffset(cluster));
    };
    // Case alone tells them apart (a damaged directory, or a host that ignores case).
    file(u"Notes.txt", "NOTES~1 TXT", 2, "first");
    file(u"NOTES.txt", "NOTES~2 TXT", 3, "second");
    file(u"", "NOTES   TXT", 4, "short");
    MemoryImage image;
    test.loadInto(image);
    ScratchFolder scratch;
    ScriptedQuestions questions;
    for (const FileEntry& entry : image.fileList(sortNone, true))
        EXPECT_TRUE(extractEntry(image, questions, entry,
                                 ExtractOptions{scratch.path(), ExtractMethod::NONE, true}));
    EXPECT_EQ(namesIn(scratch.path()),
              (std::set<std::string>{"Notes.txt", "NOTES~1.txt", "NOTES~2.TXT"}));
    EXPECT_EQ(text(readHostFile(scratch.file("Notes.txt"))), "first");
    EXPECT_EQ(text(readHostFile(scratch.file("NOTES~1.txt"))), "second");
    EXPECT_EQ(text(readHostFile(scratch.file("NOTES~2.TXT"))), "short");
    ASSERT_EQ(questions.ids, (std::vector<uint32_t>{1150, 1150}));
    EXPECT_NE(questions.texts[0].find("NOTES.txt"), std::string::npos) << questions.texts[0];
    EXPECT_NE(questions.texts[0].find("NOTES~1.txt"), std::string::npos) << questions.texts[0];
}

// The kernel's own long names, in the project's virtual machine: its vfat driver copies
// the source tree in from the shared folder onto one disk, and copies the tree we injected
// out of the other.
class LongNamesKernel : public LongNamesPeers {};

TEST_F(LongNamesKernel, WhatTheKernelWritesWeReadAndWhatWeWriteTheKernelReads) {
    SKIP_WITHOUT_VIRTUAL_MACHINE();
    std::string kernelImage = scratch.file("kernel.img");
    ASSERT_EQ(runCommand("mkfs.fat -C " + q(kernelImage) + " 1440 >/dev/null"), 0);
    std::string ourImage = scratch.file("ours.img");
    ASSERT_EQ(runCli("new " + q(ourImage)), 0);
    ASSERT_NO_FATAL_FAILURE(injectSource(ourImage));

    // The code page and character set of the mount are those of the modules loaded.
    const std::string mount = "mount -t vfat -o codepage=437,iocharset=utf8 ";
    const std::string gone = "'/a/A file the kernel removes again.txt'";
    std::string output;
    int status = runInVirtualMachine(
        scratch.path(),
        "--fda " + q(kernelImage) + " --fdb " + q(ourImage) +
            " --module vfat --module nls_cp437 --module nls_utf8",
        "set -e; mkdir /a /b /host/seen; " + mount + "/dev/fd0 /a; " +
            // Removed again, its entries stay in the root, marked deleted, before the rest.
            "echo removed > " + gone + "; " +
            "for f in /host/source/* /host/source/.[!.]*; do cp -R \"$f\" /a/; done; " + "rm " +
            gone + "; umount /a; " + mount + "-o ro /dev/fd1 /b; " +
            "for f in /b/* /b/.[!.]*; do cp -R \"$f\" /host/seen/; done; umount /b; echo copied",
        output);
    if (status == 125 && output.find("no module") != std::string::npos) GTEST_SKIP() << output;
    ASSERT_EQ(status, 0) << output;
    ASSERT_NE(output.find("copied"), std::string::npos) << output;

    EXPECT_EQ(treeOf(scratch.file("seen")), treeOf(source)) << "the kernel reads ours";

    std::string ours = scratch.file("extracted");
    fs::create_directory(ours);
    ASSERT_EQ(runCli("extract --long-names -m create -d " + q(ours) + " " + q(kernelImage)), 0);
    EXPECT_EQ(treeOf(ours), treeOf(source)) << "we read the kernel's";
    std::string listing;
    ASSERT_EQ(runCli("ls -R --long-names " + q(kernelImage), &listing), 0);
    for (const char* shown :
         {"  \\A long name for a file.text\n", "  \\readme.txt\n", "  \\ReadMe2.Txt\n",
          "  \\PLAIN.TXT\n", "  \\.hidden settings\n", "  \\caf\xC3\xA9 cr\xC3\xA8me.doc\n",
          "<DIR>  \\My Documents\n", "<DIR>  \\My Documents\\Old Letters\n",
          "  \\My Documents\\Letter to the editor.doc\n",
          "  \\My Documents\\Old Letters\\Letter number 13.txt\n"})
        EXPECT_NE(listing.find(shown), std::string::npos) << shown << "\n" << listing;
    EXPECT_EQ(listing.find("removes again"), std::string::npos) << listing;
}

} // namespace
