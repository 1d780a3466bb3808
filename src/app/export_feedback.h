// The status line after an export: the file written, and where it is when no file manager could
// show its folder.
#pragma once

#include <string>

inline constexpr const char* kExportDoneFormat = "목록을 내보냈습니다: %s";
inline constexpr const char* kExportFolderNotShownFormat = "목록을 내보냈습니다: %s (폴더를 열 프로그램이 없습니다)";

std::string ExportDoneText(const std::string& path, bool folderShown);
