// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Host file names for entries of an image. The names inside an image are bytes that
// anyone could have written: "../../x", a '/' inside, control characters, or "." and
// ".." on entries that are no real dot entries. The host name made here is always one
// plain name inside the folder it is meant for.

#include <cstddef>
#include <string>
#include <vector>

// The UTF-8 host name of an entry: its name and extension fields (8 and 3 bytes of the
// image's code page, space padded) in the display form "name.ext" in lower case, with a
// dot only before an extension. Only trailing blanks are padding: "WITH SPA" + "TXT"
// gives "with spa.txt". '/', NUL and control characters become '_'; a name that would
// be empty, "." or ".." has its dots replaced so that it is none of them.
std::string hostNameFromImageName(const char* name, const char* ext);

// The name and extension fields of one entry of a directory.
struct ImageName {
    const char* name; // 8 bytes
    const char* ext;  // 3 bytes
};

// The host names of the entries of a directory, each unique among them: where several
// entries come out as the same host name (bytes that all become '_', small and capital
// letters), the one whose name needed no change keeps it (the first in image order if
// none or several did), and each other one gets the first free "~1", "~2"... before its
// extension, in that order. A name depends only on the directory, so a file gets the
// same host name whether it is extracted alone or with the rest.
std::vector<std::string> hostNamesInDirectory(const std::vector<ImageName>& directory);

// The host name of a name given in an image (a long name, or a short name as shown),
// UTF-8: '/', control characters and the controls that reorder text (as safeDisplayText
// takes them) become '_', and a name that would be empty, "." or ".." is made of '_'.
// plain (if given) tells whether nothing had to be replaced.
std::string hostNameFromGivenName(const std::string& given, bool* plain = nullptr);

// The host names of the given names of one directory, by the rule of
// hostNamesInDirectory: names equal but for the case of ASCII letters count as the same
// (a folder on a disk that ignores case would take one for the other), the name that
// needed no change keeps it, and the others get the first free "~1", "~2"... numbered
// (if given) gets whether each took a tail.
std::vector<std::string> uniqueGivenHostNames(const std::vector<std::string>& names,
                                              std::vector<bool>* numbered = nullptr);

// Joins a folder and a name with one '/' between them; an empty folder gives the name.
std::string joinHostPath(const std::string& folder, const std::string& name);
