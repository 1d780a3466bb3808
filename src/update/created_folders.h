// The folders an update run creates for the files it writes, so that the ones it leaves empty
// (a file that never arrived, a run that failed) are removed again at its end.
#pragma once

#include <string>
#include <vector>

class CreatedFolders {
public:
    // Creates the folders missing on the way to `folder`, noting each one made; false when
    // `folder` is not a folder afterwards.
    bool Make(const std::string& folder);
    // Removes the noted folders that are empty, deepest first; folders holding anything stay.
    void RemoveEmpty();
    const std::vector<std::string>& Made() const { return m_made; }

private:
    std::vector<std::string> m_made;
};
