#include "store/in_place_save.h"

#include <filesystem>
#include <system_error>

#include "diag/debug_log.h"
#include "platform/paths.h"
#include "store/folder_swap.h"

namespace fs = std::filesystem;

int SaveSetInPlace(const std::string& folder, const std::vector<InPlaceFile>& files) {
    DebugLog("debug.log", "Save In Place : %s", folder.c_str());
    // This folder is never retired, so a mark from an earlier swap attempt goes whatever happens.
    auto dropMark = [&folder] {
        std::error_code ec;
        fs::remove(fs::path(JoinPath(folder, kSetMarkName)), ec);
    };
    int result = -1;
    for (const InPlaceFile& file : files) {
        const std::string temp = file.path + ".tmp";
        std::error_code ec;
        fs::remove(fs::path(temp), ec);  // left by an interrupted save; the writer creates it anew
        result = file.write(temp);
        if (result >= 0) fs::rename(fs::path(temp), fs::path(file.path), ec);
        if (result < 0 || ec) {
            fs::remove(fs::path(temp), ec);
            DebugLog("debug.log", "File Write Error : %s", file.path.c_str());
            dropMark();
            return -1;
        }
    }
    SyncFolder(folder);
    dropMark();
    return result;
}
