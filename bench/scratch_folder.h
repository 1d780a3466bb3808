// A temporary folder for one benchmark, and the writer's lock on a data folder in it.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/data_folder_lock.h"

namespace bench_scratch {

// Removed with everything in it at the end.
struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovalux-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string path;
};

inline DataFolderLock LockOf(const std::string& data) {
    DataLockAttempt attempt = LockDataFolder(data, std::chrono::milliseconds(0));
    if (!attempt.lock) std::abort();
    return std::move(*attempt.lock);
}

}  // namespace bench_scratch
