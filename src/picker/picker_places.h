// What the folder picker shows, read from the system: the special folders behind three of its
// roots, the drives behind "Drives", and the subfolders of a folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The special folders behind the picker's roots. On Windows the shell's desktop, documents and
// Internet cache. Elsewhere the home folder and the XDG user folders (desktop, documents, videos,
// music, pictures), with no Internet cache. An empty path is no root.
struct PickerPlaces {
    std::string sDesktop;
    std::string sDocuments;
    std::string sInternetCache;
    std::string sHome;
    std::string sVideos;
    std::string sMusic;
    std::string sPictures;
};

PickerPlaces ReadPickerPlaces();

struct DriveEntry {
    std::string sPath;         // "C:\" on Windows, a mount point ("/", "/media/usb") elsewhere
    std::string sDisplayName;  // the volume's label with its path, or the path alone
};

// The file system roots, then every other mounted volume a person uses, each once. On Linux the
// root file system comes first, then the volumes under /home, /media, /mnt and /run/media sorted
// by path; the system's own mounts (/proc, /sys, /dev, cgroups, /run and the like) are no drives.
std::vector<DriveEntry> ListDrives();

// Whether a mount point (with its file system type) is a volume a person picks folders on: the
// root, or a mount under /home, /media, /mnt or /run/media that is not a pseudo file system.
bool IsUserVolume(std::string_view mountPoint, std::string_view fileSystemType);

// The names of the folders in `folder`, hidden ones included, never "." or "..", sorted by name
// as a person reads them (the locale's order, letters without regard to case, numbers by value).
// A folder that cannot be listed has none.
std::vector<std::string> ListSubfolders(const std::string& folder);

// Sorts folder names as ListSubfolders gives them.
void SortFolderNames(std::vector<std::string>& names);
