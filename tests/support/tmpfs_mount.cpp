/*
 * Forks a child that takes a mount namespace of its own and marks every mount private, so the new
 * mount does not spread back. It then mounts a 4 MB tmpfs on the folder and exits with what work
 * returns. The parent answers with that exit status, or -1 when the child did not exit normally.
 */
#include "support/tmpfs_mount.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {

int RunWithTmpfsMounted(const std::string& folder, const std::function<int()>& work) {
#if defined(__linux__)
    const pid_t child = fork();
    if (child < 0) return kCannotMount;
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tovalux-test", folder.c_str(), "tmpfs", 0, "size=4m") != 0)
            _exit(kCannotMount);
        _exit(work());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#else
    (void)folder;
    (void)work;
    return kCannotMount;
#endif
}

}  // namespace testing_support
