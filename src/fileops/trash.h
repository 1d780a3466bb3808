// Deleting files into the user's trash (the recycle bin on Windows, the freedesktop trash
// elsewhere), through an interface so that tests never touch the real trash.
#pragma once

#include <string>

class ITrash {
public:
    virtual ~ITrash() = default;
    // Moves the file into the trash, from where the user can restore it. true when it went.
    virtual bool MoveToTrash(const std::string& path) = 0;
};

// The platform's trash through QFile::moveToTrash. Outside Windows it is the trash folder under
// $XDG_DATA_HOME (or ~/.local/share), or the trash of the file's own volume. A name whose bytes
// do not survive the conversion to text (not UTF-8) goes into the home trash by its bytes, when
// it is on the trash's file system; otherwise it stays and the answer is false.
class QtTrash final : public ITrash {
public:
    bool MoveToTrash(const std::string& path) override;
};

// The process's shared QtTrash.
ITrash& PlatformTrash();
