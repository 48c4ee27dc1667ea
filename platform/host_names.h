#pragma once
// Host file names for entries of an image. The names inside an image are bytes that
// anyone could have written: "../../x", a '/' inside, control characters, or "." and
// ".." on entries that are no real dot entries. The host name made here is always one
// plain name inside the folder it is meant for.

#include <string>

// The UTF-8 host name of an entry: its name and extension fields (8 and 3 bytes of the
// image's code page, space padded) in the display form "name.ext" in lower case, with a
// dot only before an extension. '/', NUL and control characters become '_'; a name that
// would be empty, "." or ".." has its dots replaced so that it is none of them.
std::string hostNameFromImageName(const char* name, const char* ext);

// Joins a folder and a name with one '/' between them; an empty folder gives the name.
std::string joinHostPath(const std::string& folder, const std::string& name);
