// The worker's only way to the store and the list: every look at them and every change runs on
// the thread that owns them (the window's thread in the program), reached by a blocking call. A
// view may then paint the same objects at any time without a lock.
#pragma once

#include <chrono>
#include <functional>

class IndexOwner {
public:
    virtual ~IndexOwner() = default;
    // Runs `work` on the owner's thread and returns once it has run. False when the owner is gone
    // and the work did not run: the run then ends without touching anything more.
    virtual bool Call(const std::function<void()>& work) = 0;
    // How long the worker may gather finished rows before it hands them over in one call. 0 hands
    // each row over at once; a window gathers for a few hundredths of a second, so a run costs it
    // a few calls a second instead of one for every file.
    virtual std::chrono::milliseconds GatherWindow() const { return std::chrono::milliseconds(0); }
    // Runs `work` on the owner's thread without waiting for it (a status text: nothing comes
    // back). By default it waits all the same.
    virtual void Post(std::function<void()> work) { Call(work); }
};

// For an owner whose thread runs the worker body itself (the command-line tool, tests).
class DirectIndexOwner : public IndexOwner {
public:
    bool Call(const std::function<void()>& work) override {
        work();
        return true;
    }
};
