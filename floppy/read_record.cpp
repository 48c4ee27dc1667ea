// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/read_record.h"

#include "platform/host_file.h"

#include <cstdio>
#include <ctime>

// Turns one disk read into a plain text log. While the read runs, RecordedQuestions hands a
// question to the observer it wraps and then appends a line with the answer to the shared
// ReadRecord. Afterwards readRecordText sets those events between a block of named fields and a
// summary counted from the sector map, and writeTextFile stores the result. The text is a
// snapshot, so it has to be built once the events and the map are final.
std::string ReadRecord::trackName(uint32_t cylinder, uint32_t head) {
    return "cylinder " + std::to_string(cylinder) + ", head " + std::to_string(head) + ": ";
}

std::string recordTime() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // Holds the 20 characters of a time with a four-digit year, plus the terminating null.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

const char* answerName(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok:
        return "OK";
    case MessageAnswer::Yes:
        return "Yes";
    case MessageAnswer::No:
        return "No";
    case MessageAnswer::Abort:
        return "Abort";
    case MessageAnswer::Retry:
        return "Retry";
    case MessageAnswer::Ignore:
        return "Ignore";
    // Any answer without a case above is logged as "Cancel", so a new one needs its own case.
    default:
        return "Cancel";
    }
}

namespace {

// A message of several lines on one: "Disk error n.3 on track 0, head 0 / The disk..."
std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        // "a\r\nb" becomes "a / b": the carriage return is dropped and the line feed becomes the
        // separator, which keeps an event on one line of the log.
        if (c == '\n')
            line += " / ";
        else if (c != '\r')
            line += c;
    }
    return line;
}

} // namespace

MessageAnswer RecordedQuestions::showMessage(uint32_t stringId, const std::string& text,
                                             MessageButtons buttons) {
    // Asked before noting, because the line needs the answer.
    MessageAnswer answer = inner.showMessage(stringId, text, buttons);
    record.note("message: " + oneLine(text) + " -> " + answerName(answer));
    return answer;
}

MessageAnswer RecordedQuestions::askDiskError(uint32_t cylinder, uint32_t head, uint8_t errorCode,
                                              const Result& cause) {
    MessageAnswer answer = inner.askDiskError(cylinder, head, errorCode, cause);
    // The wrapped observer returns just the answer, so the wording is built again here from the
    // same arguments.
    record.note("question: " + oneLine(diskErrorText(cylinder, head, errorCode, cause)) + " -> " +
                answerName(answer));
    return answer;
}

void RecordedQuestions::refuseTransfer(const Result& cause) {
    inner.refuseTransfer(cause);
    record.note("refused: " + failureText(cause));
}

std::string readRecordText(const ReadRecord& record, const ReadRecordDetails& details) {
    std::string text = "Read record\n";
    auto field = [&](const char* name, const std::string& value) {
        // An empty value drops the whole line, so a read without a sector map leaves no bare
        // "sector map: " behind.
        if (!value.empty()) text += std::string(name) + ": " + value + "\n";
    };
    field("program", details.program);
    field("started", details.started);
    // Taken while the text is built, so a late call gives a late finish time.
    field("finished", recordTime());
    field("drive", record.drive);
    field("layout", record.layout);
    field("read", details.readMode);
    field("image", details.image);
    field("sector map", details.mapFile);
    text += "\n";
    for (const std::string& event : record.events)
        text += event + "\n";
    text += "\n";
    const SectorMap& map = record.map;
    if (map.sectorCount()) {
        text += "sectors: " + std::to_string(map.sectorCount()) + ", read " +
                std::to_string(map.count(SectorState::good)) + ", unreadable " +
                std::to_string(map.count(SectorState::bad)) + ", not read " +
                std::to_string(map.count(SectorState::untried)) + "\n";
    }
    field("outcome", details.outcome);
    if (details.hasChecksums) {
        field("sha256", details.checksums.sha256);
        field("md5", details.checksums.md5);
        field("crc32", details.checksums.crc32);
    }
    return text;
}

Result writeTextFile(const std::string& path, const std::string& text) {
    AtomicFileWriter file(path, newFileWriteOptions());
    // The order matters: commit is reached only after the whole text was written, and a failure at
    // any step reports through the same writer.
    if (!file.isOpen() || !file.write(text.data(), text.size()) || !file.commit())
        return Result(Failure::hostWriteFailed, path + ": " + file.failure());
    return Result::ok();
}
