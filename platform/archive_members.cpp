// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/archive_members.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

// Reads the regular files inside an archive through libarchive, hashing all the bytes it gets from
// each one while holding only a bounded prefix in memory. The suffix table decides both which
// names count as archives and which formats the reader accepts: a suffix marked alone enables tar
// and raw, while the others, and a name with no known suffix, enable zip, 7z and tar. Members are
// handled strictly in sequence, each header followed by its data and then by the caller's
// function.
struct Suffix {
    const char* text;
    bool alone; // a compressed single file rather than an archive of members
};
const Suffix suffixes[] = {
    {".zip", false}, {".7z", false},      {".tar.gz", false}, {".tgz", false}, {".tar.xz", false},
    {".txz", false}, {".tar.bz2", false}, {".gz", true},      {".xz", true},   {".bz2", true}};

const Suffix* suffixOf(const std::string& name) {
    // The first match wins, so a longer suffix must stand before a shorter one it ends in:
    // disk.tar.gz stops at .tar.gz, whereas an earlier .gz would mark it as a compressed single
    // file.
    for (const Suffix& suffix : suffixes) {
        size_t length = std::strlen(suffix.text);
        if (name.size() > length &&
            strcasecmp(name.c_str() + name.size() - length, suffix.text) == 0)
            return &suffix;
    }
    return nullptr;
}

// The archive's base name less its suffix, for the one member of a compressed file.
std::string aloneMemberName(const std::string& archiveName, const Suffix& suffix) {
    size_t slash = archiveName.rfind('/');
    std::string base = slash == std::string::npos ? archiveName : archiveName.substr(slash + 1);
    // The matched suffix holds no slash, so it lies wholly within base and the subtraction can't
    // wrap: a/disk.img.gz gives disk.img.
    return base.substr(0, base.size() - std::strlen(suffix.text));
}

// libarchive's text for its last failure; it may have none, and a null pointer makes no
// string.
std::string errorOf(archive* a, const char* otherwise) {
    const char* error = archive_error_string(a);
    return error ? error : otherwise;
}

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

} // namespace

bool isArchiveName(const std::string& name) { return suffixOf(name) != nullptr; }

std::string readArchiveMembers(int fd, const std::string& archiveName, size_t keepBytes,
                               const std::function<void(ArchiveMember&)>& take) {
    const Suffix* suffix = suffixOf(archiveName);
    bool alone = suffix && suffix->alone;
    std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
    if (!reader) return "out of memory";
    archive* a = reader.get();
    // Only the formats and filters of image collections: fewer decoders, less to trust.
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_bzip2(a);
    if (alone) {
        // A tar inside still reads as a tar; anything else is the one member's bytes.
        archive_read_support_format_tar(a);
        archive_read_support_format_raw(a);
    } else {
        archive_read_support_format_zip(a);
        archive_read_support_format_7zip(a);
        archive_read_support_format_tar(a);
    }
    // The descriptor stays the caller's to close; freeing the reader doesn't close it.
    if (archive_read_open_fd(a, fd, 65536) != ARCHIVE_OK)
        return errorOf(a, "the archive can't be opened");

    std::vector<uint8_t> piece(65536);
    for (;;) {
        archive_entry* entry = nullptr;
        int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF) return {};
        // A header read with ARCHIVE_WARN is still usable; only the codes below it end the
        // reading.
        if (status < ARCHIVE_WARN) return errorOf(a, "the archive can't be read");
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        ArchiveMember member;
        bool raw = archive_format(a) == ARCHIVE_FORMAT_RAW;
        if (raw && suffix) {
            member.name = aloneMemberName(archiveName, *suffix);
        } else {
            const char* name = archive_entry_pathname_utf8(entry);
            if (!name) name = archive_entry_pathname(entry);
            member.name = name ? name : "";
        }
        ChecksumSet sums;
        for (;;) {
            la_ssize_t got = archive_read_data(a, piece.data(), piece.size());
            if (got == 0) break;
            if (got < 0) {
                member.readError = errorOf(a, "the member can't be read");
                break;
            }
            sums.update(piece.data(), size_t(got));
            // start never outgrows keepBytes, so the difference can't wrap. With 100000 bytes to
            // keep, a first piece of 65536 is kept whole and a second gives 34464 and sets
            // truncated; later pieces add nothing here but still count in the checksums and the
            // size.
            size_t keep = std::min<size_t>(size_t(got), keepBytes - member.start.size());
            member.start.insert(member.start.end(), piece.data(), piece.data() + keep);
            if (keep < size_t(got)) member.truncated = true;
            member.size += uint64_t(got);
        }
        member.checksums = sums.finish();
        // A member whose data broke off is handed over too, its size and checksums covering only
        // what was read. readError is tested after this call, so take has to leave it in place for
        // the reading to stop.
        take(member);
        if (!member.readError.empty()) return member.readError;
    }
}
