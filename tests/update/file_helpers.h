// Small file helpers the update tests share: file times and texts.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <string>

#include "support/test_support.h"

namespace update_testing {

inline bool SetTime(const std::string& path, uint32_t t) {
    utimbuf times{static_cast<time_t>(t), static_cast<time_t>(t)};
    return utime(path.c_str(), &times) == 0;
}

inline int64_t TimeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

inline std::string Text(const std::string& path) {
    const testing_support::Bytes b = testing_support::ReadFile(path);
    return std::string(b.begin(), b.end());
}

}  // namespace update_testing
