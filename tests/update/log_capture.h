// Points HOME at a temporary folder holding the log folder, so the update client's log lines
// land where the test can read them; restores HOME at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace update_testing {

class LogCapture {
public:
    LogCapture() {
        if (const char* old = std::getenv("HOME")) old_ = old;
        setenv("HOME", home_.str().c_str(), 1);
        std::filesystem::create_directory(home_.path() / "debug_logs");
    }
    ~LogCapture() { setenv("HOME", old_.c_str(), 1); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every log file's lines (the bare "debug.log" and the monthly relocated one).
    std::string Text() const {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(home_.path() / "debug_logs")) {
            const auto bytes = testing_support::ReadFile(entry.path().string());
            text.append(bytes.begin(), bytes.end());
        }
        return text;
    }
    bool Has(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
    testing_support::TempDir home_;
    std::string old_;
};

}  // namespace update_testing
