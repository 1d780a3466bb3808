// A drive for tests that need a real mount: a tmpfs on a folder, in a private mount namespace of
// a child process, so nothing outside the test sees it and it goes when the child ends.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// What RunWithTmpfsMounted answers when this machine allows no such mount (not root, no
// namespaces, not Linux): the test skips and relies on its injected checks.
inline constexpr int kCannotMount = 77;

// Mounts a small tmpfs on `folder` in a forked child and runs `work` there. The answer is the
// child's exit status: what `work` returned (0 for success, else the number of the step that
// went wrong; gtest assertions do not reach back from the child), or kCannotMount.
int RunWithTmpfsMounted(const std::string& folder, const std::function<int()>& work);

}  // namespace testing_support
