// What the folder picker shows, read from the system: the special folders behind three of its
// roots, the drives behind "Drives", and the subfolders of a folder.
#pragma once

#include <string>
#include <vector>

// The special folders: on Windows the shell's; elsewhere the XDG desktop and documents folders
// and the user's cache folder in place of the Internet cache.
struct PickerPlaces {
    std::string sDesktop;
    std::string sDocuments;
    std::string sInternetCache;
};

PickerPlaces ReadPickerPlaces();

struct DriveEntry {
    std::string sPath;         // "C:\" on Windows, a mount point ("/", "/media/usb") elsewhere
    std::string sDisplayName;  // the volume's label with its path, or the path alone
};

// The file system roots, then every other mounted volume that is a folder, each once, in the
// order the system gives them.
std::vector<DriveEntry> ListDrives();

// The names of the folders in `folder`, hidden ones included, never "." or "..", in the order the
// system lists them. A folder that cannot be listed has none.
std::vector<std::string> ListSubfolders(const std::string& folder);
