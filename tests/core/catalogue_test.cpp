// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue of a small collection: plain images, images inside .gz, .xz, .zip and
// .7z files, a damaged image, a file that is no image and a link; its checksums against
// sha256sum and md5sum, its groups, its formats and its shares.

#include "core/image_builder.h"
#include "core/test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace {

// Runs the catalogue command over a folder of small disk images and looks for the expected text in
// the records it prints. Catalogue::SetUp writes the shelf anew for each TEST_F, catalogue() runs
// the command on it, linesOf splits the output, and linesWith keeps the lines that hold the pieces
// built by field. Expected digests come from the host's own tools, run on the same bytes. The
// counts in the tests follow from what SetUp writes, so a file added there changes them. The
// CatalogueCommand tests need no shelf and name their own paths.
std::string q(const std::string& text) { return shellQuote(text); }

// A 720 KB image holding one file of the given text.
TestImage imageWithFile(const std::string& name11, const std::string& text) {
    TestImage test(layout720);
    // The entry points to cluster 2, the first data cluster of a FAT disk, and 0xFFF ends its
    // chain there. With one cluster in the chain, the text must fit in 1024 bytes.
    test.putRootEntry(0, name11, 0x20, 2, uint32_t(text.size()));
    test.setFat(2, 0xFFF);
    std::copy(text.begin(), text.end(), test.bytes.begin() + test.clusterOffset(2));
    return test;
}

// Writes an archive of the format the setter chooses (archive_write_set_format_zip, ...)
// with the members, through libarchive's own writer: no archiver needs to be installed.
// The setter is named, not a format number, so that the writers of the other formats
// (and what they need) stay out of the test program.
void writeArchive(const std::string& path, int (*setFormat)(archive*),
                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
    archive* a = archive_write_new();
    // A failed ASSERT leaves just the function it stands in, and only one that returns void may
    // use it, so nothing is handed back here.
    ASSERT_EQ(setFormat(a), ARCHIVE_OK) << archive_error_string(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, bytes] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        // The size has to be set before the header is written, since the header carries it; the
        // check below then expects every byte to be taken.
        archive_entry_set_size(entry, la_int64_t(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
        ASSERT_EQ(archive_write_data(a, bytes.data(), bytes.size()), la_ssize_t(bytes.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, for zip its central directory, so the file can be
    // read only after this.
    archive_write_close(a);
    archive_write_free(a);
}

// The lines holding every one of the pieces.
std::vector<std::string> linesWith(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& pieces) {
    // The pieces are searched as plain text, not parsed as JSON: their order does not matter, and
    // one piece may span neighbouring fields. An empty list of pieces keeps every line, and the
    // lines stay in their order.
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (std::all_of(pieces.begin(), pieces.end(),
                        [&](const std::string& p) { return line.find(p) != std::string::npos; }))
            found.push_back(line);
    return found;
}

// Gives a quoted JSON string field as it stands in a record. Nothing is escaped, so a value with a
// backslash must come in already doubled; numbers, null and true or false carry no quotes and are
// spelled out by the tests.
std::string field(const std::string& name, const std::string& value) {
    return "\"" + name + "\":\"" + value + "\"";
}

// Holds the scratch folder and the shelf in it. b.img is saved beside the shelf, not in it, so
// that the host tools can hash its bytes without it getting a record of its own.
class Catalogue : public ::testing::Test {
  protected:
    // Some images match as a whole and others only in one file: copy-of-a and the .xz member equal
    // a, the .gz and 7z members equal b, while c and lost hold the HELLO.TXT of a but differ from
    // it elsewhere.
    void SetUp() override {
        shelf = scratch.file("shelf");
        ASSERT_EQ(runCommand("mkdir -p " + q(shelf + "/damaged")), 0);
        TestImage a = imageWithFile("HELLO   TXT", "hello, world\n");
        a.save(shelf + "/a.img");
        a.save(shelf + "/copy-of-a.img");
        TestImage b = imageWithFile("OTHER   TXT", "something else\n");
        b.save(scratch.file("b.img"));
        ASSERT_EQ(
            runCommand("gzip -c " + q(scratch.file("b.img")) + " > " + q(shelf + "/b.img.gz")), 0);
        ASSERT_EQ(runCommand("xz -c " + q(shelf + "/a.img") + " > " + q(shelf + "/a.img.xz")), 0);
        TestImage c = imageWithFile("HELLO   TXT", "hello, world\n");
        // A second file in cluster 3 makes c another image than a, so it must stay out of a's
        // group of identical images.
        c.putRootEntry(1, "SECOND  TXT", 0x20, 3, 5);
        c.setFat(3, 0xFFF);
        writeArchive(shelf + "/set.zip", archive_write_set_format_zip, {{"disks/c.img", c.bytes}});
        writeArchive(shelf + "/set.7z", archive_write_set_format_7zip,
                     {{"b.img", b.bytes}, {"readme.txt", {'h', 'i', '\n'}}});
        TestImage lost = imageWithFile("HELLO   TXT", "hello, world\n");
        // Cluster 40 is marked as used, yet no directory entry leads to it: that is the single
        // finding expected of this image.
        lost.setFat(40, 0xFFF);
        lost.save(shelf + "/damaged/lost.img");
        writeHostFile(shelf + "/notes.txt", std::string("not an image\n"));
        // The relative target is looked up from the folder of the link, which is the shelf.
        ASSERT_EQ(::symlink("a.img", (shelf + "/link.img").c_str()), 0);
    }

    // Checks the exit status with EXPECT, since a function that returns a value can't use ASSERT;
    // on a wrong status the output still comes back and the caller's own checks run too.
    std::string catalogue(const std::string& options, int expectedStatus = 0) {
        std::string output;
        EXPECT_EQ(runCli("catalogue " + options + " " + q(shelf), &output), expectedStatus);
        return output;
    }

    ScratchFolder scratch;
    std::string shelf;
};

TEST_F(Catalogue, RecordsEveryImageAndMemberWithTheChecksumsOfTheHostTools) {
    std::vector<std::string> lines = linesOf(catalogue("--jobs 3"));
    std::vector<std::string> images = linesWith(lines, {"\"record\":\"image\""});
    // a, copy-of-a, a.img.xz, b.img.gz, lost, link, notes, the 7z's two members, the zip's.
    ASSERT_EQ(images.size(), 10u) << ::testing::PrintToString(lines);

    std::string a = shelf + "/a.img";
    for (const std::string& path : {a, shelf + "/copy-of-a.img"}) {
        std::vector<std::string> line = linesWith(images, {field("path", path)});
        ASSERT_EQ(line.size(), 1u) << path;
        EXPECT_NE(line[0].find(field("sha256", hostDigest("sha256sum", path))), std::string::npos);
        EXPECT_NE(line[0].find(field("md5", hostDigest("md5sum", path))), std::string::npos);
        EXPECT_NE(line[0].find("\"member\":null"), std::string::npos);
        // 737280 bytes are 1440 sectors of 512. The 13 bytes of HELLO.TXT take up a whole cluster,
        // so 1024 bytes are used, and the 729088 free ones are the other 712 clusters.
        EXPECT_NE(line[0].find("\"size\":737280"), std::string::npos);
        EXPECT_NE(line[0].find(field("layout", "720K")), std::string::npos);
        EXPECT_NE(line[0].find(field("oem_name", "TESTIMG")), std::string::npos);
        EXPECT_NE(line[0].find("\"files\":1,\"directories\":0"), std::string::npos);
        EXPECT_NE(line[0].find("\"bytes_used\":1024,\"bytes_free\":729088"), std::string::npos);
        EXPECT_NE(line[0].find("\"finding_count\":0,\"findings\":[]"), std::string::npos);
    }
    // Members are read in place and hashed as the unpacked bytes.
    std::string b = scratch.file("b.img");
    // Each row names the archive, the member expected in its record, and the plain file whose
    // digest the member must have. A digest of the packed file would not match.
    for (const auto& [archive, member, original] :
         {std::tuple{shelf + "/a.img.xz", std::string("a.img"), a},
          std::tuple{shelf + "/b.img.gz", std::string("b.img"), b},
          std::tuple{shelf + "/set.7z", std::string("b.img"), b}}) {
        std::vector<std::string> line =
            linesWith(images, {field("path", archive), field("member", member)});
        ASSERT_EQ(line.size(), 1u) << archive;
        EXPECT_NE(line[0].find(field("sha256", hostDigest("sha256sum", original))),
                  std::string::npos)
            << line[0];
        EXPECT_NE(line[0].find("\"is_image\":true"), std::string::npos) << line[0];
    }
    // Two files tell c from a, and the member keeps its folder inside the zip as part of its name.
    EXPECT_EQ(linesWith(images, {field("member", "disks/c.img"), "\"files\":2"}).size(), 1u);

    // What is no image is listed with the reason, never left out.
    EXPECT_EQ(linesWith(images, {field("path", shelf + "/notes.txt"), "\"is_image\":false",
                                 "not a floppy image: no boot sector"})
                  .size(),
              1u);
    EXPECT_EQ(linesWith(images, {field("member", "readme.txt"), "\"is_image\":false"}).size(), 1u);
    EXPECT_EQ(linesWith(images, {field("path", shelf + "/link.img"),
                                 field("reason", "a symbolic link, not followed")})
                  .size(),
              1u);
    EXPECT_EQ(linesWith(images, {field("path", shelf + "/damaged/lost.img"), "\"finding_count\":1",
                                 "{\"kind\":\"lost-clusters\",\"subject\":\"cluster 40\""})
                  .size(),
              1u);

    // Three of a (the file, its copy, the .xz member), two of b (the .gz and 7z members).
    std::vector<std::string> group = linesWith(lines, {"\"record\":\"identical-images\""});
    // An image that occurs once gets no record here. lost.img and c.img each differ from a in some
    // bytes, so the five lines are 3 for a and 2 for b.
    ASSERT_EQ(group.size(), 5u) << ::testing::PrintToString(group);
    EXPECT_EQ(linesWith(group, {"\"group\":1", field("sha256", hostDigest("sha256sum", a))}).size(),
              3u);
    EXPECT_EQ(linesWith(group, {"\"group\":2", field("sha256", hostDigest("sha256sum", b))}).size(),
              2u);
}

TEST_F(Catalogue, WithFilesRecordsEachFileAndTheFilesThatAreTheSame) {
    std::vector<std::string> lines = linesOf(catalogue("--files --long-names"));
    writeHostFile(scratch.file("hello.txt"), std::string("hello, world\n"));
    std::string helloSum = hostDigest("sha256sum", scratch.file("hello.txt"));
    // The path in the image is \HELLO.TXT. JSON doubles the backslash and the C++ literal doubles
    // it again, which makes four.
    std::vector<std::string> hello =
        linesWith(lines, {"\"record\":\"file\"", field("file_path", "\\\\HELLO.TXT"),
                          field("sha256", helloSum)});
    // a, copy-of-a, a.img.xz, lost.img and the zip's c.img.
    EXPECT_EQ(hello.size(), 5u) << ::testing::PrintToString(lines);
    // The file has no long name, so long_path equals the short path. Attribute byte 0x20 is the
    // archive bit, shown as A.
    EXPECT_EQ(linesWith(hello, {field("long_path", "\\\\HELLO.TXT"), "\"size\":13",
                                field("date", "2001-01-01T00:00:00"), field("attributes", "A")})
                  .size(),
              5u)
        << hello[0];
    // OTHER.TXT also occurs twice, in both copies of b, but under a checksum of its own, so it
    // does not add to these five.
    EXPECT_EQ(linesWith(lines, {"\"record\":\"identical-files\"", field("sha256", helloSum),
                                "\"group\":1"})
                  .size(),
              5u);
}

TEST_F(Catalogue, SameRecordsWhateverTheJobsAndSharesSplitThemExactly) {
    std::string one = catalogue("--jobs 1");
    // The whole text is compared, so the order of the records may not depend on the number of jobs
    // either.
    EXPECT_EQ(catalogue("--jobs 8"), one);
    // Only image records are compared, because two copies of an image can fall into different
    // shares, where neither has its twin beside it.
    std::vector<std::string> whole = linesWith(linesOf(one), {"\"record\":\"image\""});
    std::vector<std::string> shares;
    for (const char* share : {"1/3", "2/3", "3/3"})
        for (const std::string& line : linesWith(
                 linesOf(catalogue(std::string("--shard ") + share)), {"\"record\":\"image\""}))
            shares.push_back(line);
    // The shares come one after another, not in the order of the full run. Once both are sorted,
    // equality means that each record is in exactly one share: a lost or doubled one would change
    // the length.
    std::sort(whole.begin(), whole.end());
    std::sort(shares.begin(), shares.end());
    EXPECT_EQ(shares, whole);
}

TEST_F(Catalogue, CsvHasOneHeaderAndTheSameFields) {
    std::vector<std::string> lines = linesOf(catalogue("--format csv"));
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match only at the start, so this asks whether the header begins
    // with these names.
    EXPECT_EQ(lines[0].rfind("record,path,member,size,sha256,md5,crc32,is_image,reason,", 0), 0u);
    size_t fields = size_t(std::count(lines[0].begin(), lines[0].end(), ',')) + 1;
    // The two commas in a row are the empty member of a plain image, where the JSON record has
    // null.
    std::vector<std::string> a = linesWith(lines, {"image," + shelf + "/a.img,,737280,"});
    ASSERT_EQ(a.size(), 1u);
    // Counting commas gives the number of fields only while no value in this row holds a comma
    // itself.
    EXPECT_EQ(size_t(std::count(a[0].begin(), a[0].end(), ',')) + 1, fields);
    EXPECT_EQ(linesWith(lines, {"identical-images,"}).size(), 5u);
}

TEST_F(Catalogue, WritesTheOutputFileWholeOrNotAtAll) {
    std::string out = scratch.file("catalogue.jsonl");
    std::string printed = catalogue("-o " + q(out));
    // With -o the records go to the file and standard output stays empty. A second run without -o
    // gives the length the file must have.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(readHostFile(out).size(), catalogue("").size());

    // The folder of the output file does not exist, so the run has to fail with status 1 and leave
    // nothing at that path.
    std::string missing = scratch.file("no-such-folder/catalogue.jsonl");
    std::string output;
    EXPECT_EQ(runCli("catalogue -o " + q(missing) + " " + q(shelf) + " 2>&1", &output), 1);
    EXPECT_NE(output.find("cannot be written"), std::string::npos) << output;
    EXPECT_FALSE(runCommand("test -e " + q(missing)) == 0);
}

TEST(CatalogueCommand, HashesAFileLongerThanAnyFloppyButReadsNoImageInIt) {
    ScratchFolder scratch;
    std::string big = scratch.file("big.img");
    // 5 times 1048576 is the 5242880 of the message below. Such a file is no failure: the status
    // is 0 and the digest covers all of it.
    ASSERT_EQ(runCommand("truncate -s 5M " + q(big)), 0);
    std::string output;
    EXPECT_EQ(runCli("catalogue " + q(big), &output), 0);
    EXPECT_NE(output.find(field("sha256", hostDigest("sha256sum", big))), std::string::npos)
        << output;
    EXPECT_NE(output.find("5242880 bytes, more than any floppy holds"), std::string::npos)
        << output;
}

TEST(CatalogueCommand, ReportsAPathThatIsNotThereAndWrongArguments) {
    ScratchFolder scratch;
    std::string output;
    // A missing path still gets a record, but the status turns to 1.
    EXPECT_EQ(runCli("catalogue " + q(scratch.file("gone")) + " 2>/dev/null", &output), 1);
    EXPECT_NE(output.find("\"is_image\":false"), std::string::npos) << output;
    // The first entry lacks a path. The others give one, the dot, so that only the option is
    // wrong: share 3 of 2 does not exist, and a share without a total means nothing. Status 2 sets
    // wrong usage apart from a failed run.
    for (const char* wrong : {"", "--jobs 0 .", "--format xml .", "--shard 3/2 .", "--shard 1 ."})
        EXPECT_EQ(runCli(std::string("catalogue ") + wrong + " 2>/dev/null"), 2) << wrong;
}

} // namespace
