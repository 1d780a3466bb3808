#include "store/in_place_save.h"

#include <filesystem>
#include <system_error>

#include "diag/debug_log.h"
#include "platform/paths.h"
#include "store/folder_swap.h"

namespace fs = std::filesystem;

int SaveSetInPlace(const std::string& folder, const std::vector<InPlaceFile>& files) {
    DebugLog("debug.log", "Save In Place : %s", folder.c_str());
    int result = -1;
    for (const InPlaceFile& file : files) {
        const std::string temp = file.path + ".tmp";
        result = file.write(temp);
        std::error_code ec;
        if (result >= 0) fs::rename(fs::path(temp), fs::path(file.path), ec);
        if (result < 0 || ec) {
            fs::remove(fs::path(temp), ec);
            DebugLog("debug.log", "File Write Error : %s", file.path.c_str());
            return -1;
        }
    }
    SyncFolder(folder);
    std::error_code ec;
    fs::remove(fs::path(JoinPath(folder, kSetMarkName)), ec);
    return result;
}
