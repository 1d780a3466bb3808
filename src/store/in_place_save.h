// Saving the box set into the data folder itself, for a folder that cannot be renamed aside (a
// mounted share, a bind mount) or whose parent takes no staging folder. Each file is written
// to "<file>.tmp" in the folder and renamed over its target once complete, in the order given:
// the row files first and the box list last, so a load at any step finds a list whose row files
// are all there. A temporary file left by an interrupted save is removed first. The mark of an
// earlier swap attempt is removed, whether the save succeeds or not: this folder is never retired.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct InPlaceFile {
    std::string path;
    // Writes the file's whole contents to the given path; what it wrote (>= 0) or -1.
    std::function<int(const std::string& path)> write;
};

// The result of the last file written (the box count, when the list comes last), or -1 at the
// first file that could not be written or renamed (its temporary file removed; the files before
// it stay replaced, those after it as they were).
int SaveSetInPlace(const std::string& folder, const std::vector<InPlaceFile>& files);
