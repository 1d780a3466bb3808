// What the program does before its main window opens: take the data folder's lock (or hand over
// to the program that holds it), and the weekly update check.
#pragma once

#include <optional>
#include <string>

#include "settings/registry.h"
#include "store/data_folder_lock.h"

inline constexpr const char* kDataInUseQuestion =
    "다른 토발룩스 미디어 인덱서가 같은 미디어 박스 데이터를 사용하고 있습니다.\n"
    "실행 중인 프로그램을 앞으로 가져오시겠습니까?";
inline constexpr const char* kDataLockFailedText = "미디어 박스 데이터 폴더를 사용할 수 없습니다.\n";

// Takes the lock of `dataFolder`. When another program holds it, asks whether to bring that one
// to the front (and asks it to); when the lock cannot be had at all, says why. Null in both cases:
// the caller quits without touching the data.
std::optional<DataFolderLock> TakeDataFolderOrHandOver(const std::string& dataFolder);

// The weekly update check, with the program's settings. True when the program must end now (the
// update module runs).
bool RunStartupUpdateCheck(const SettingsRoot& root);
