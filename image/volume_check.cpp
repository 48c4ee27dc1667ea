// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/volume_check.h"

#include "image/cluster_chain.h"
#include "image/directory_names.h"
#include "image/fat_volume.h"
#include "image/long_name.h"
#include "image/on_disk.h"
#include "platform/code_page.h"
#include "platform/display_text.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// A run list names this many runs, then says how many more there are.
constexpr size_t runsNamed = 8;

// The digits are a least width, padded with zeros and never cut: hexValue(5, 3) gives "0x005".
// Eight digits with the prefix and the final zero take 11 of the 16 bytes.
std::string hexValue(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// "40-45, 60, 70-71" for the clusters in order, the first runsNamed runs of them.
std::string clusterRuns(const std::vector<uint32_t>& clusters) {
    std::string text;
    size_t runs = 0;
    // The loop moves run by run, so the step is at its foot. The clusters must come in rising
    // order without repeats, or one run is shown as several.
    for (size_t i = 0; i < clusters.size();) {
        size_t end = i;
        while (end + 1 < clusters.size() && clusters[end + 1] == clusters[end] + 1)
            ++end;
        // With runsNamed runs written, the rest are counted and not named. The cluster at i starts
        // a run by itself, and each later one that doesn't follow its neighbour starts another:
        // 60, 61, 70 left over count as 2.
        if (runs == runsNamed) {
            size_t left = 0;
            for (size_t k = i; k < clusters.size(); ++k)
                left += k == i || clusters[k] != clusters[k - 1] + 1;
            text += ", and " + std::to_string(left) + " more runs";
            break;
        }
        if (!text.empty()) text += ", ";
        text += std::to_string(clusters[i]);
        // A run of one cluster is a bare number: 40, 41, 42, 60 gives "40-42, 60".
        if (end > i) text += "-" + std::to_string(clusters[end]);
        ++runs;
        i = end + 1;
    }
    return text;
}

// "NAME.EXT" as the entry holds it (upper case where it is), UTF-8 and safe to show.
std::string shownShortName(const uint8_t* entry) {
    std::string bytes = shortNameText(reinterpret_cast<const char*>(entry));
    return imageTextToDisplay(bytes.data(), bytes.size());
}

// All 11 bytes must match, padding included, so a dot followed by anything but blanks is no dot
// entry.
bool isDotName(const uint8_t* entry) {
    return std::equal(entry, entry + 11, reinterpret_cast<const uint8_t*>(".          "));
}
bool isDotDotName(const uint8_t* entry) {
    return std::equal(entry, entry + 11, reinterpret_cast<const uint8_t*>("..         "));
}

// The characters DOS takes in a short name, as its own tools and fsck.fat judge them:
// no control character, none of the separators, and a base name that does not start
// with a blank. Blanks inside a name are legal, if awkward to type.
bool isValidShortName(const uint8_t* entry) {
    static const char forbidden[] = "\"*+,./:;<=>?[\\]|";
    for (size_t i = 0; i < 11; ++i) {
        uint8_t c = entry[i];
        // A first byte of 0x05 is let through because it stands for a real first character 0xE5,
        // the value that marks a deleted entry. Bytes from 0x80 up pass too, being code page
        // letters and signs.
        if ((c < 0x20 && !(i == 0 && c == 0x05)) || c == 0x7F) return false;
        // The length less one leaves out the string's closing zero, so that it isn't searched as a
        // forbidden character.
        if (std::find(forbidden, forbidden + sizeof forbidden - 1, char(c)) !=
            forbidden + sizeof forbidden - 1)
            return false;
    }
    return entry[0] != ' ';
}

// A DOS date and time that name a real day and hour; zero is "never set", which many
// tools write.
bool isValidDate(uint16_t date) {
    if (date == 0) return true;
    // The day is in bits 0 to 4, the month in bits 5 to 8 and the years since 1980 in the rest:
    // 0x285D is day 29, month 2, year 1980 + 20 = 2000.
    unsigned day = date & 31, month = (date >> 5) & 15, year = 1980 + (date >> 9);
    static const unsigned days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes the table; a month of 0 would otherwise read in front
    // of it. February has 29 days here, and the leap year test below settles that day: 29 February
    // 2000 passes, 29 February 2100 doesn't.
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return !(month == 2 && day == 29 && !leap);
}
bool isValidTime(uint16_t time) {
    // Seconds are stored in steps of two, hence the limit of 30: 0xBF7D is 23:59:58, the latest
    // time that passes. Zero is midnight and passes as well.
    return (time & 31) < 30 && ((time >> 5) & 63) < 60 && (time >> 11) < 24;
}

// Holds the state of one check. The walk goes down the tree from the root, and each file or
// directory whose chain is followed becomes an entry in owners; each cluster it claims records
// that entry's index in owner. A cluster already claimed reveals cross links and directories that
// lead back, and one still unclaimed at the end is lost. Faults go through add into the caller's
// VolumeCheck, and the walk carries on where it can.
class Checker {
  public:
    Checker(FatVolume& volume, VolumeCheck& check)
        : volume(volume), geometry(volume.geometry()), fat(volume.fat()), check(check) {
        // One past the last cluster to look at. Data clusters are numbered from 2, so 354 of them
        // end at 355 and this is 356. A FAT with fewer entries lowers the limit. The two tables
        // below have this size, so a cluster must pass isNextCluster before it indexes them.
        clusterEnd = std::min<uint32_t>(geometry.dataClusters + 2, fat.entryCount());
        owner.assign(clusterEnd, -1);
        visited.assign(clusterEnd, false);
    }

    // The search for lost clusters must come last: it reads the claims that checkRoot leaves in
    // owner, and before that walk every cluster in use would look lost.
    void run() {
        checkMediaByte();
        checkFatCopies();
        checkRoot();
        checkUnreachedClusters();
    }

  private:
    struct Owner {
        std::string path;
        bool isDirectory;
    };
    // What walkChain got from one chain: the clusters it could follow, in chain order, up to the
    // fault if there was one.
    struct Chain {
        std::vector<uint16_t> clusters;
        bool intact = false; // ends with an end mark, no loop, nothing free or bad
        // Set apart from intact so that checkFileChain can leave out the size comparison for a
        // loop.
        bool looped = false;
    };

    void add(FindingKind kind, std::string subject, std::string detail) {
        check.findings.push_back({kind, std::move(subject), std::move(detail)});
    }

    // The entry as the FAT holds it on the disk, for messages.
    std::string rawValue(uint16_t held) const {
        // FAT12 entries are 12 bits wide, but the reserved values are held here widened to 16
        // bits. The mask takes them back, so 0xFFF5 is shown as "0xFF5"; ordinary cluster numbers
        // stay as they are.
        if (geometry.isFat12()) return hexValue(held > 0xF000 ? held & 0x0FFF : held, 3);
        return hexValue(held, 4);
    }
    // Rejects 0 and 1, which number no data cluster, and whatever lies past the tables. The value
    // may then index owner and visited.
    bool isNextCluster(uint16_t value) const { return value >= 2 && value < clusterEnd; }
    static bool isEndMark(uint16_t value) { return value >= 0xFFF8; }

    void checkMediaByte() {
        if (geometry.boot.fromMediaByte) return;
        uint16_t first = fat.entry(0).value_or(0);
        // Only the low byte of the entry carries the media byte, so 0xFFF8 is compared as 0xF8.
        if ((first & 0xFF) != geometry.boot.media)
            add(FindingKind::mediaByteMismatch, "FAT 1",
                "its first entry names media " + hexValue(first & 0xFF, 2) + ", the boot sector " +
                    hexValue(geometry.boot.media, 2));
    }

    void checkFatCopies() {
        // The first FAT is the reference, so counting starts at the second. Names count from 1:
        // copy 1 is "FAT 2". A volume with a single FAT gives no findings here.
        for (uint32_t copy = 1; copy < geometry.fatCount; ++copy) {
            std::string subject = "FAT " + std::to_string(copy + 1);
            // Only the offset changes in this copy of the geometry, so the other FAT is loaded and
            // decoded the same way as the first, and the entries can be compared by value.
            VolumeGeometry at = geometry;
            at.fatOffset += copy * geometry.fatBytes;
            FatTable other;
            if (!other.load(volume, at)) {
                add(FindingKind::fatCopiesDiffer, subject, "can't be read");
                continue;
            }
            uint32_t differing = 0, firstDiffering = 0;
            // Starts at 0 so that the two reserved entries are compared too. Entries from
            // clusterEnd up belong to no data cluster and are left out.
            for (uint32_t cluster = 0; cluster < clusterEnd; ++cluster) {
                if (fat.entry(cluster) == other.entry(cluster)) continue;
                if (differing++ == 0) firstDiffering = cluster;
            }
            if (differing)
                add(FindingKind::fatCopiesDiffer, subject,
                    "differs from FAT 1 in " + std::to_string(differing) +
                        (differing == 1 ? " entry" : " entries") + " (the first of cluster " +
                        std::to_string(firstDiffering) + ")");
        }
    }

    // Walks the chain from start for the owner, claiming the clusters no one has, and
    // reports what stops it other than an end mark.
    Chain walkChain(uint16_t start, int32_t ownerIndex) {
        Chain chain;
        // A reference into owners, so nothing may be added to owners during the walk: growth could
        // move the elements and leave it dangling.
        const std::string& path = owners[size_t(ownerIndex)].path;
        if (!isNextCluster(start)) {
            add(FindingKind::chainOutOfRange, path,
                "starts at cluster " + std::to_string(start) + ", which is no data cluster");
            return chain;
        }
        // The owners already reported for this walk. Two files that share a long tail give one
        // finding, at the first shared cluster, not one for each cluster.
        std::set<int32_t> sharedWith;
        // The loop needs no end condition: each round either stops or marks a new cluster visited,
        // and there are finitely many. With 5 leading to 6 and 6 back to 5, it collects 5 and 6,
        // then stops at 5.
        for (uint16_t cluster = start;;) {
            if (visited[cluster]) {
                add(FindingKind::chainLoop, path,
                    "its chain comes back to cluster " + std::to_string(cluster));
                chain.looped = true;
                break;
            }
            // The cluster's own entry is judged before the cluster is claimed, so one marked free
            // or bad joins neither the chain nor owner. An entry that can't be had counts as free.
            uint16_t value = fat.entry(cluster).value_or(0);
            if (value == 0) {
                add(FindingKind::chainIntoFree, path,
                    "its chain reaches cluster " + std::to_string(cluster) +
                        ", which is marked free");
                break;
            }
            if (value == fatBadCluster) {
                add(FindingKind::chainIntoBad, path,
                    "its chain reaches cluster " + std::to_string(cluster) +
                        ", which is marked bad");
                break;
            }
            visited[cluster] = true;
            chain.clusters.push_back(cluster);
            // The first owner keeps a shared cluster. A later chain still lists it in its
            // clusters, so its length is counted in full, and reports the link if that owner is
            // new to sharedWith.
            if (owner[cluster] < 0)
                owner[cluster] = ownerIndex;
            else if (owner[cluster] != ownerIndex && sharedWith.insert(owner[cluster]).second)
                add(FindingKind::crossLinked, path,
                    "shares cluster " + std::to_string(cluster) + " with " +
                        owners[size_t(owner[cluster])].path);
            if (isEndMark(value)) {
                chain.intact = true;
                break;
            }
            // The cluster that holds the bad link was claimed above and stays in the chain; only
            // what should follow it is lost. intact stays false.
            if (!isNextCluster(value)) {
                add(FindingKind::chainOutOfRange, path,
                    "the FAT entry of its cluster " + std::to_string(cluster) + " is " +
                        rawValue(value) + ", which names no cluster");
                break;
            }
            cluster = value;
        }
        // visited serves all walks and must be clear for the next one, or a cross-linked chain
        // would be taken for a loop. Clearing just this chain's clusters spares a pass over the
        // whole table.
        for (uint16_t cluster : chain.clusters)
            visited[cluster] = false;
        return chain;
    }

    // Claims the clusters of a chain no one has yet, with no findings of its own.
    void claimQuietly(uint16_t start, const std::string& path) {
        int32_t ownerIndex = addOwner(path, false);
        // Stopping at the first owned cluster also ends a loop, since the clusters claimed here
        // count as owned. A file or directory walked later that meets them is reported as
        // cross-linked with this path.
        for (uint16_t cluster = start; isNextCluster(cluster) && owner[cluster] < 0;) {
            uint16_t value = fat.entry(cluster).value_or(0);
            if (value == 0 || value == fatBadCluster) break;
            owner[cluster] = ownerIndex;
            if (!isNextCluster(value)) break;
            cluster = value;
        }
    }

    int32_t addOwner(const std::string& path, bool isDirectory) {
        // Entries are added but never removed, so an index stays good for the whole check, while a
        // reference into owners may not outlive this call.
        owners.push_back({path, isDirectory});
        return int32_t(owners.size() - 1);
    }

    void checkRoot() {
        // The root directory is one fixed area outside the data clusters, so it is read in one
        // piece, follows no chain and claims no cluster.
        std::vector<uint8_t> slots(geometry.rootBytes());
        if (!volume.readBytes(geometry.rootOffset, uint32_t(slots.size()), slots.data())) {
            add(FindingKind::directoryDamaged, "\\", "the root directory can't be read");
            return;
        }
        checkEntries(slots, "\\", "\\", 0, 0, 0);
    }

    // The entries of one directory: path and longPath end with a backslash; cluster is
    // the directory's own first cluster and parent its parent's (0 for the root and
    // for the root's subdirectories).
    void checkEntries(const std::vector<uint8_t>& slots, const std::string& path,
                      const std::string& longPath, uint16_t cluster, uint16_t parent,
                      uint32_t depth) {
        bool isRoot = depth == 0;
        // Findings name the directory without its closing backslash, "\DOCS" for "\DOCS\". The
        // root keeps its own, or nothing would be left.
        std::string directoryName = isRoot ? path : path.substr(0, path.size() - 1);
        uint32_t count = uint32_t(slots.size() / directoryEntryBytes);
        LongNameAssembler longNames;
        std::set<std::string> names;
        bool ended = false;
        uint32_t pastEnd = 0;
        if (!isRoot) checkDotEntries(slots, directoryName, cluster, parent);
        for (uint32_t index = 0; index < count; ++index) {
            const uint8_t* entry = &slots[index * directoryEntryBytes];
            if (ended) {
                // DOS stops at the end marker; fsck.fat reads on. The clusters of the
                // entries it hides are claimed, so that they are not also called lost.
                if (entry[0] == 0 || entry[0] == 0xE5 || entry[11] == attributeLongName ||
                    (entry[11] & attributeVolumeLabel))
                    continue;
                ++pastEnd;
                claimQuietly(readLe16(entry + 26), path + shownShortName(entry));
                continue;
            }
            if (entry[0] == 0) {
                ended = true;
                continue;
            }
            // The long name pieces gathered so far belonged to the deleted entry. Without the
            // reset they could be offered to the next short entry.
            if (entry[0] == 0xE5) {
                longNames.reset();
                continue;
            }
            uint8_t attributes = entry[11];
            // Must come before the label test: the attribute value of a long name piece includes
            // the volume label bit, and a piece would be taken for a label.
            if (attributes == attributeLongName) {
                longNames.add(entry);
                continue;
            }
            std::string longName = longNames.take(entry);
            if (attributes & attributeVolumeLabel) {
                // The first label in the root wins. Labels leave the loop here, so they are not
                // tested as names and can't clash with a file of the same 11 bytes.
                if (isRoot && !check.label)
                    check.label = std::string(reinterpret_cast<const char*>(entry), 11);
                continue;
            }
            // "." and ".." in their places, checked above.
            if (!isRoot && index < 2 && (isDotName(entry) || isDotDotName(entry))) continue;
            std::string name = shownShortName(entry);
            std::string entryPath = path + name;
            if (isDotName(entry) || isDotDotName(entry)) {
                add(FindingKind::badDotEntry, entryPath,
                    isRoot ? "the root directory holds no \".\" or \"..\" entries"
                           : "a \".\" or \"..\" entry out of place");
                continue;
            }
            if (!isValidShortName(entry))
                add(FindingKind::badName, entryPath, "not a valid short name");
            // The raw bytes are compared, not the text for display, and files and directories
            // share the set. An entry with a bad or repeated name is still walked, so its clusters
            // are claimed.
            if (!names.insert(std::string(reinterpret_cast<const char*>(entry), 11)).second)
                add(FindingKind::duplicateName, entryPath,
                    "a second entry of this name in " + directoryName);
            uint16_t date = readLe16(entry + 24), time = readLe16(entry + 22);
            if (!isValidDate(date))
                add(FindingKind::badDate, entryPath,
                    "its date " + hexValue(date, 4) + " is no day of the calendar");
            if (!isValidTime(time))
                add(FindingKind::badDate, entryPath,
                    "its time " + hexValue(time, 4) + " is no time of day");

            CheckedEntry checked;
            checked.path = entryPath;
            checked.longPath = longPath + (longName.empty() ? name : safeDisplayText(longName));
            checked.size = readLe32(entry + 28);
            checked.date = date;
            checked.time = time;
            checked.attributes = attributes;
            checked.startCluster = readLe16(entry + 26);
            checked.isDirectory = attributes & attributeDirectory;
            if (checked.isDirectory) {
                ++check.directories;
                // Stored before the descent, so a directory comes ahead of its contents in the
                // list. Its chainIntact stays false; the field is filled in for files.
                check.entries.push_back(checked);
                if (checked.size != 0)
                    add(FindingKind::badDirectorySize, entryPath,
                        "a directory with a size of " + std::to_string(checked.size) + " bytes");
                checkSubdirectory(checked, cluster, depth + 1);
            } else {
                ++check.files;
                // The chain is walked before the entry is stored, because the list takes a copy
                // and a later change to chainIntact wouldn't reach it.
                checked.chainIntact = checkFileChain(checked);
                check.entries.push_back(checked);
            }
        }
        if (pastEnd)
            add(FindingKind::entryPastEnd, directoryName,
                std::to_string(pastEnd) + (pastEnd == 1 ? " entry" : " entries") +
                    " in use after the entry that ends the directory");
    }

    void checkDotEntries(const std::vector<uint8_t>& slots, const std::string& directoryName,
                         uint16_t cluster, uint16_t parent) {
        // A directory whose clusters couldn't be read arrives with no slots. The null pointers
        // then lead to the "is not" findings without touching any bytes.
        const uint8_t* dot = slots.size() >= directoryEntryBytes ? slots.data() : nullptr;
        const uint8_t* dotDot = slots.size() >= 2 * directoryEntryBytes ? dot + 32 : nullptr;
        if (!dot || !isDotName(dot) || !(dot[11] & attributeDirectory))
            add(FindingKind::badDotEntry, directoryName, "its first entry is not \".\"");
        else if (readLe16(dot + 26) != cluster)
            add(FindingKind::badDotEntry, directoryName,
                "its \".\" entry names cluster " + std::to_string(readLe16(dot + 26)) +
                    ", not its own " + std::to_string(cluster));
        if (!dotDot || !isDotDotName(dotDot) || !(dotDot[11] & attributeDirectory))
            add(FindingKind::badDotEntry, directoryName, "its second entry is not \"..\"");
        else if (readLe16(dotDot + 26) != parent)
            add(FindingKind::badDotEntry, directoryName,
                "its \"..\" entry names cluster " + std::to_string(readLe16(dotDot + 26)) +
                    ", not its parent's " + std::to_string(parent));
    }

    void checkSubdirectory(const CheckedEntry& directory, uint16_t parentCluster, uint32_t depth) {
        const std::string& path = directory.path;
        uint16_t start = directory.startCluster;
        // Bounds the recursion between checkEntries and this method. The root's subdirectories
        // have depth 1.
        if (depth >= maxDirectoryDepth) {
            add(FindingKind::directoryDamaged, path,
                "nested more than " + std::to_string(maxDirectoryDepth) + " deep; not read");
            return;
        }
        if (start == 0) {
            add(FindingKind::directoryDamaged, path, "a directory without clusters");
            return;
        }
        // A directory whose first cluster is taken isn't entered. This keeps a directory that
        // points at one of its ancestors from being read again and again. A start outside the data
        // clusters skips this test and is reported by walkChain.
        if (isNextCluster(start) && owner[start] >= 0) {
            const Owner& other = owners[size_t(owner[start])];
            if (other.isDirectory)
                add(FindingKind::directoryLoop, path,
                    "leads back into the tree: its clusters are those of " + other.path);
            else
                add(FindingKind::crossLinked, path,
                    "shares cluster " + std::to_string(start) + " with " + other.path);
            return;
        }
        // The claim as a directory must stand before the entries are checked, so that a descendant
        // that leads back here is recognised.
        Chain chain = walkChain(start, addOwner(path, true));
        // The first cluster was out of range, free or bad, which walkChain has reported; there is
        // nothing to read.
        if (chain.clusters.empty()) return;
        std::vector<uint8_t> slots(chain.clusters.size() * geometry.clusterBytes);
        size_t read = 0;
        for (uint16_t cluster : chain.clusters) {
            if (!readCluster(volume, cluster, &slots[read], geometry.clusterBytes)) {
                add(FindingKind::directoryDamaged, path,
                    "its cluster " + std::to_string(cluster) + " can't be read");
                break;
            }
            read += geometry.clusterBytes;
        }
        // Cuts off the part that wasn't read. Its zero bytes would otherwise pass for an end
        // marker; the entries of the clusters before the failure are still checked.
        slots.resize(read);
        // ".." of a directory in the root names cluster 0, whatever the root's place.
        uint16_t parent = depth == 1 ? 0 : parentCluster;
        checkEntries(slots, path + "\\", directory.longPath + "\\", start, parent, depth);
    }

    // Whether the file's bytes can be read along its chain.
    bool checkFileChain(const CheckedEntry& file) {
        // Rounds up to whole clusters: with 1024 bytes each, a size of 1025 needs 2, and a size of
        // 0 needs none.
        uint32_t need = (file.size + geometry.clusterBytes - 1) / geometry.clusterBytes;
        // Start cluster 0 means that the file owns no clusters, which is right for an empty file:
        // it counts as intact without a walk.
        if (file.startCluster == 0) {
            if (need)
                add(FindingKind::chainTooShort, file.path,
                    "a size of " + std::to_string(file.size) + " bytes, but no clusters");
            return need == 0;
        }
        Chain chain = walkChain(file.startCluster, addOwner(file.path, false));
        // The number of clusters before a loop closes says nothing about the file's length, so no
        // length finding is added to the loop's own.
        if (chain.looped) return false;
        uint32_t have = uint32_t(chain.clusters.size());
        if (have > need)
            add(FindingKind::chainTooLong, file.path,
                std::to_string(have) + " clusters for a size of " + std::to_string(file.size) +
                    " bytes, which needs " + std::to_string(need));
        else if (have < need)
            add(FindingKind::chainTooShort, file.path,
                std::to_string(have) + " clusters for a size of " + std::to_string(file.size) +
                    " bytes, which needs " + std::to_string(need));
        // Surplus clusters don't hinder reading, so a chain that is too long still counts. One
        // that breaks off at a fault doesn't, even if it had reached the size by then.
        return chain.intact && have >= need;
    }

    void checkUnreachedClusters() {
        std::vector<uint32_t> lost;
        // Going up from 2 yields the clusters in the order that clusterRuns needs. Those marked
        // bad are out of use on purpose and are not called lost.
        for (uint32_t cluster = 2; cluster < clusterEnd; ++cluster) {
            uint16_t value = fat.entry(cluster).value_or(0);
            if (value != 0 && value != fatBadCluster && owner[cluster] < 0) lost.push_back(cluster);
        }
        if (lost.empty()) return;
        // Widened before the multiplication, so that the product is worked out in 64 bits.
        uint64_t bytes = uint64_t(lost.size()) * geometry.clusterBytes;
        add(FindingKind::lostClusters,
            (lost.size() == 1 ? "cluster " : "clusters ") + clusterRuns(lost),
            std::to_string(lost.size()) + (lost.size() == 1 ? " cluster" : " clusters") + " (" +
                std::to_string(bytes) + " bytes) in use that no file or directory reaches");
    }

    FatVolume& volume;
    const VolumeGeometry& geometry;
    const FatTable& fat;
    VolumeCheck& check;
    uint32_t clusterEnd = 0;
    std::vector<int32_t> owner; // index in owners, -1 for none
    std::vector<bool> visited;  // the clusters of the chain being walked
    // Chains refer to these by index, not by pointer, because the vector moves its elements as it
    // grows.
    std::vector<Owner> owners;
};

} // namespace

const char* findingKindName(FindingKind kind) {
    // There is no default case, so a compiler can warn when a new kind has no word here. The
    // return at the end serves a value that is none of the enumerators.
    switch (kind) {
    case FindingKind::lostClusters:
        return "lost-clusters";
    case FindingKind::crossLinked:
        return "cross-linked";
    case FindingKind::chainTooLong:
        return "chain-too-long";
    case FindingKind::chainTooShort:
        return "chain-too-short";
    case FindingKind::chainIntoFree:
        return "chain-into-free";
    case FindingKind::chainIntoBad:
        return "chain-into-bad";
    case FindingKind::chainOutOfRange:
        return "chain-out-of-range";
    case FindingKind::chainLoop:
        return "chain-loop";
    case FindingKind::fatCopiesDiffer:
        return "fat-copies-differ";
    case FindingKind::mediaByteMismatch:
        return "media-byte-mismatch";
    case FindingKind::entryPastEnd:
        return "entry-past-end";
    case FindingKind::badName:
        return "bad-name";
    case FindingKind::duplicateName:
        return "duplicate-name";
    case FindingKind::badDate:
        return "bad-date";
    case FindingKind::directoryDamaged:
        return "directory-damaged";
    case FindingKind::directoryLoop:
        return "directory-loop";
    case FindingKind::badDotEntry:
        return "bad-dot-entry";
    case FindingKind::badDirectorySize:
        return "bad-directory-size";
    }
    return "unknown";
}

std::string findingText(const Finding& finding) { return finding.subject + ": " + finding.detail; }

Result checkVolume(FatVolume& volume, VolumeCheck& check) {
    // Emptied first, so that findings and counts of an earlier check don't mix in and a failed
    // load leaves an empty result.
    check = {};
    // The FAT must be loaded before the Checker is made, since its constructor sizes the tables by
    // the number of FAT entries.
    if (Result loaded = volume.loadFat(); !loaded) return loaded;
    Checker(volume, check).run();
    return Result::ok();
}
