/*
 * Creates the missing folders on the way to a path, shallowest first, and records each folder this
 * object made. RemoveEmpty later deletes those of them that are empty, deepest first.
 */
#include "update/created_folders.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

bool CreatedFolders::Make(const std::string& folder) {
    std::error_code ec;
    std::vector<fs::path> missing;
    for (fs::path p(folder); !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (fs::create_directory(*it, ec) && !ec) m_made.push_back(it->string());
    return fs::is_directory(folder, ec);
}

void CreatedFolders::RemoveEmpty() {
    // Sorting by length puts a child before its parent. For example, "a/b" (3 characters) comes
    // before "a" (1), so "a" is already empty when its turn comes.
    std::sort(m_made.begin(), m_made.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::error_code ec;
    for (const std::string& folder : m_made)
        if (fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
    m_made.clear();
}
