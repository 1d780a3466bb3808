// The texts of the overwrite question: a file's line gives its size and its modification time
// in Korean, "1.5MB. 2007년 12월 01일 토, 13시 45분 20초 수정됨".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

inline constexpr const char* kOverwriteTitle = "파일 덮어쓰기 확인";
inline constexpr const char* kOverwriteExistsText = "대상 폴더에 이미 해당 파일이 존재합니다.";
inline constexpr const char* kOverwriteExistingText = "기존 파일을";
inline constexpr const char* kOverwriteIncomingText = "이 파일로 바꾸시겠습니까?";

// "y년 m월 d일 D, h시 M분 s초" in local time, the weekday as one syllable (일 for Sunday).
std::string KoreanFileTime(std::time_t time);

// "%s. %s 수정됨": the size text and the Korean time.
std::string OverwriteFileLine(int64_t size, std::time_t modified);
