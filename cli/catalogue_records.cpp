// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/catalogue_records.h"

#include "image/on_disk.h"
#include "image/volume_check.h"
#include "platform/display_text.h"
#include "platform/dos_time.h"

#include <array>
#include <cstdio>

namespace {

// The fields of every record, in order.
enum Field {
    recordField,
    pathField,
    memberField,
    sizeField,
    sha256Field,
    md5Field,
    crc32Field,
    isImageField,
    reasonField,
    headerBytesField,
    layoutField,
    cylindersField,
    headsField,
    sectorsPerTrackField,
    oemNameField,
    serialField,
    labelField,
    filesField,
    directoriesField,
    bytesUsedField,
    bytesFreeField,
    findingCountField,
    findingsField,
    filePathField,
    longPathField,
    dateField,
    attributesField,
    groupField,
    // Stays last, since its value is the number of fields and sizes both the name table and each
    // row.
    fieldCount
};
// Indexed by Field, so a name must stand at the position of its enumerator. A surplus name does
// not compile, but a missing one leaves a null pointer at the end of the table, which the writers
// below would read.
const char* const fieldNames[fieldCount] = {"record",      "path",
                                            "member",      "size",
                                            "sha256",      "md5",
                                            "crc32",       "is_image",
                                            "reason",      "header_bytes",
                                            "layout",      "cylinders",
                                            "heads",       "sectors_per_track",
                                            "oem_name",    "serial",
                                            "label",       "files",
                                            "directories", "bytes_used",
                                            "bytes_free",  "finding_count",
                                            "findings",    "file_path",
                                            "long_path",   "date",
                                            "attributes",  "group"};

// A value as it goes into JSON: null, a number or true/false (bare), or text (quoted
// when written).
struct Value {
    // The default kind is null, so a new Row starts with every field null and a record sets only
    // the fields that apply to it.
    enum Kind { null, bare, text } kind = null;
    std::string content;
};
using Row = std::array<Value, fieldCount>;

// The content is kept unescaped, because JSON and CSV escape differently and the format is only
// applied in rowText.
Value textValue(const std::string& text) { return {Value::text, text}; }
Value numberValue(uint64_t number) { return {Value::bare, std::to_string(number)}; }
Value optionalText(const std::optional<std::string>& text) {
    return text ? textValue(*text) : Value{};
}

// JSON text: quotes, backslashes and control characters escaped; invalid UTF-8 (a host
// name may hold any bytes) becomes U+FFFD, since JSON must be UTF-8.
void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // The lead byte gives the length of the sequence. Stray continuation bytes, C0, C1 and
            // anything above F4 give 0 and count as invalid.
            size_t length = c >= 0xF0 && c <= 0xF4   ? 4
                            : c >= 0xE0 && c <= 0xEF ? 3
                            : c >= 0xC2 && c <= 0xDF ? 2
                                                     : 0;
            // The length is checked against the end of the text first, so the loop below never
            // reads past it.
            bool valid = length && i + length <= text.size();
            for (size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (!valid) {
                // Only this one byte is replaced, and reading resumes at the next. C3 followed by
                // 'A' gives U+FFFD and then 'A', so no valid character after a broken one is lost.
                out += "\xEF\xBF\xBD";
                continue;
            }
            out.append(text, i, length);
            // The loop's own ++i steps over the last byte of the sequence.
            i += length - 1;
        }
    }
    out += '"';
}

// A CSV field (RFC 4180): quoted when it holds a comma, a quote or a line break.
void appendCsvField(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        // A quote inside a quoted field is doubled: 5" disk is written as "5"" disk".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Returns an empty string for a zero date or one that does not convert, which file() turns into a
// null field. Otherwise the text has the form 1994-03-05T12:30:00, without a time zone.
std::string dateText(uint16_t date, uint16_t time) {
    if (date == 0 || dosDateTimeToTime(date, time) == -1) return {};
    DosDateTime when = decodeDosDateTime(date, time);
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", when.year, when.month,
                  when.day, when.hour, when.minute, when.second);
    return text;
}

// The letters come in the fixed order R, H, S, A, so a hidden read-only file gives "RH". Other
// bits are ignored, and with none of the four set the result is empty text, not null.
std::string attributeLetters(uint8_t attributes) {
    std::string letters;
    if (attributes & attributeReadOnly) letters += 'R';
    if (attributes & attributeHidden) letters += 'H';
    if (attributes & attributeSystem) letters += 'S';
    if (attributes & attributeArchive) letters += 'A';
    return letters;
}

} // namespace

// Uses the same field order as rowText, so the columns line up. The names contain no comma, quote
// or line break and can go out unquoted.
std::string CatalogueRecords::header() const {
    if (format != CatalogueFormat::csv) return {};
    std::string line;
    for (size_t i = 0; i < fieldCount; ++i) {
        if (i) line += ',';
        line += fieldNames[i];
    }
    return line + "\n";
}

namespace {

// Writes one complete line, including its line feed, for any kind of record. The findings come
// separately because they are a list and a Value holds a single item. A null pointer means they do
// not apply and leaves the field null, while an empty list gives [] in JSON.
std::string rowText(CatalogueFormat format, const Row& row, const std::vector<Finding>* findings) {
    std::string out;
    if (format == CatalogueFormat::jsonLines) {
        out += '{';
        for (size_t i = 0; i < fieldCount; ++i) {
            if (i) out += ',';
            appendJsonString(out, fieldNames[i]);
            out += ':';
            if (i == findingsField && findings) {
                out += '[';
                for (size_t k = 0; k < findings->size(); ++k) {
                    const Finding& f = (*findings)[k];
                    if (k) out += ',';
                    out += "{\"kind\":";
                    appendJsonString(out, findingKindName(f.kind));
                    out += ",\"subject\":";
                    appendJsonString(out, f.subject);
                    out += ",\"detail\":";
                    appendJsonString(out, f.detail);
                    out += '}';
                }
                out += ']';
            } else if (row[i].kind == Value::null) {
                out += "null";
            } else if (row[i].kind == Value::bare) {
                // Copied without quotes or escaping, so bare content must already be valid JSON: a
                // number, true or false.
                out += row[i].content;
            } else {
                appendJsonString(out, row[i].content);
            }
        }
        out += "}\n";
        return out;
    }
    // CSV has no null: a null Value has empty content, so it becomes an empty field that looks the
    // same as empty text. The comma is still written, which keeps the columns in place.
    for (size_t i = 0; i < fieldCount; ++i) {
        if (i) out += ',';
        if (i == findingsField && findings) {
            // One field: the findings as "kind: subject: detail", separated by " | ".
            std::string joined;
            for (const Finding& f : *findings) {
                if (!joined.empty()) joined += " | ";
                joined += std::string(findingKindName(f.kind)) + ": " + findingText(f);
            }
            appendCsvField(out, joined);
        } else {
            // Host names in a table that may be shown on a terminal: nothing that drives it.
            appendCsvField(out, safeDisplayText(row[i].content));
        }
    }
    out += "\n";
    return out;
}

} // namespace

// Fills the row in two stages. The path, size, checksums and verdict apply to anything found, and
// the disk's own fields only to an image that can be read.
std::string CatalogueRecords::image(const CatalogueImage& image) const {
    Row row;
    row[recordField] = textValue("image");
    row[pathField] = textValue(image.path);
    row[memberField] = optionalText(image.member);
    // An absent size stays null, which keeps a file that could not be opened apart from one of 0
    // bytes.
    if (image.size) row[sizeField] = numberValue(*image.size);
    // A file that could not be read has no checksums.
    if (!image.checksums.sha256.empty()) {
        row[sha256Field] = textValue(image.checksums.sha256);
        row[md5Field] = textValue(image.checksums.md5);
        row[crc32Field] = textValue(image.checksums.crc32);
    }
    // Tests whether a reason is present, not its text, so even an empty reason makes the record
    // "false".
    row[isImageField] = {Value::bare, image.reason ? "false" : "true"};
    row[reasonField] = optionalText(image.reason);
    // The summary is not read when there is a reason, so layout, counts and findings all stay
    // null.
    if (image.reason) return rowText(format, row, nullptr);
    const ImageSummary& s = image.summary;
    row[headerBytesField] = numberValue(image.headerBytes);
    row[layoutField] = textValue(s.layout);
    row[cylindersField] = numberValue(s.cylinders);
    row[headsField] = numberValue(s.heads);
    row[sectorsPerTrackField] = numberValue(s.sectorsPerTrack);
    row[oemNameField] = optionalText(s.oemName);
    row[serialField] = optionalText(s.serial);
    row[labelField] = optionalText(s.label);
    row[filesField] = numberValue(s.files);
    row[directoriesField] = numberValue(s.directories);
    row[bytesUsedField] = numberValue(s.bytesUsed);
    row[bytesFreeField] = numberValue(s.bytesFree);
    row[findingCountField] = numberValue(s.findings.size());
    return rowText(format, row, &s.findings);
}

// The path and member name the image that holds the file, while size and checksum are those of the
// file itself. Its place inside the image goes into file_path.
std::string CatalogueRecords::file(const CatalogueImage& image, const FileSummary& file) const {
    Row row;
    row[recordField] = textValue("file");
    row[pathField] = textValue(image.path);
    row[memberField] = optionalText(image.member);
    row[sizeField] = numberValue(file.size);
    row[sha256Field] = optionalText(file.sha256);
    row[filePathField] = textValue(file.path);
    // Without long names the field stays null but keeps its column, so the table has the same
    // shape either way.
    if (longNames) row[longPathField] = textValue(file.longPath);
    std::string date = dateText(file.date, file.time);
    if (!date.empty()) row[dateField] = textValue(date);
    row[attributesField] = textValue(attributeLetters(file.attributes));
    return rowText(format, row, nullptr);
}

// The presence of filePath selects the kind of record: with it the row is one of a group of
// identical files, without it one of identical images. Rows of a group belong together by the
// group number that the caller passes in.
std::string CatalogueRecords::groupMember(uint32_t group, const std::string& sha256, uint64_t size,
                                          const std::string& path,
                                          const std::optional<std::string>& member,
                                          const std::optional<std::string>& filePath) const {
    Row row;
    row[recordField] = textValue(filePath ? "identical-files" : "identical-images");
    row[pathField] = textValue(path);
    row[memberField] = optionalText(member);
    row[sizeField] = numberValue(size);
    row[sha256Field] = textValue(sha256);
    row[filePathField] = optionalText(filePath);
    row[groupField] = numberValue(group);
    return rowText(format, row, nullptr);
}
