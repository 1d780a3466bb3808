/*
 * Tells a mount point by comparing, through stat, a folder's device with its parent's, and tells
 * an empty folder by opening a directory iterator.
 */
#include "platform/mount_point.h"

#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

bool IsMountPoint(const std::string& folder) {
#if defined(_WIN32)
    (void)folder;
    return false;
#else
    struct stat self {}, parent {};
    if (::stat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
    if (::stat((folder + "/..").c_str(), &parent) != 0) return false;
    // For "/", the ".." entry is the root itself, so the root gives false.
    return self.st_dev != parent.st_dev;
#endif
}

bool IsEmptyFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(folder), ec);
    return !ec && it == std::filesystem::directory_iterator();
}
