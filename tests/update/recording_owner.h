// An update owner for tests: keeps every notice (from any thread) and counts the event pumps.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "update/update_owner.h"

namespace update_testing {

// One posted notice; the defaulted equality compares all three fields, which Saw relies on.
struct Notice {
    unsigned message;
    uint32_t wParam;
    int32_t lParam;
    bool operator==(const Notice&) const = default;
};

class RecordingOwner : public IUpdateOwner {
public:
    // Called from the client's thread as well as the test's, so the vector is guarded by the
    // mutex.
    void PostNotice(unsigned message, uint32_t wParam, int32_t lParam) override {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back({message, wParam, lParam});
    }
    void DispatchPending() override { ++pumps_; }

    // Returns a copy taken under the lock, so the test can scan it while notices keep arriving.
    std::vector<Notice> Notices() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }
    bool Saw(const Notice& n) const {
        for (const Notice& seen : Notices())
            if (seen == n) return true;
        return false;
    }
    int Pumps() const { return pumps_; }

private:
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
    std::atomic<int> pumps_{0};
};

}  // namespace update_testing
