// A trash for the tests: moves files into a folder of the test's own and can refuse some paths.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fileops/trash.h"

namespace fileops_test {

class FakeTrash : public ITrash {
public:
    explicit FakeTrash(std::filesystem::path folder) : m_folder(std::move(folder)) {
        std::filesystem::create_directories(m_folder);
    }
    bool MoveToTrash(const std::string& path) override {
        if (refuse.count(path)) return false;
        std::error_code ec;
        const std::filesystem::path from(path);
        std::filesystem::rename(from, m_folder / (std::to_string(trashed.size()) + "_" + from.filename().string()), ec);
        if (ec) return false;
        trashed.push_back(path);
        return true;
    }

    std::set<std::string> refuse;
    std::vector<std::string> trashed;

private:
    std::filesystem::path m_folder;
};

}  // namespace fileops_test
