// Finding media files: the one list of media extensions, the folder walk that reports every
// file whose name ends in one of them, and the split of a full path into folder and name.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

// Which files are media files, for the walk, dropped files and related files alike.
// The last five (WebM and Matroska audio, Opus and Ogg audio, MP4 audiobooks) are probed as the
// kinds they are: mkv, ogg and the QuickTime family.
inline constexpr const char* kMediaExtensions =
    "wma;wmv;asf;avi;mpg;mpeg;mp3;ogg;ogm;mkv;mp4;m4v;m4a;mov;flv;vob;mp2;k3g;skm;3gp;mts;ts;tp;m2ts;"
    "webm;mka;opus;oga;m4b;";

// Results of WalkMediaFiles below 0.
inline constexpr int kWalkNoFolder = -1001;   // folder absent or empty
inline constexpr int kWalkTooDeep = -1002;    // deeper than kWalkMaxDepth levels
inline constexpr int kWalkNotFolder = -1003;  // not an existing, readable folder
inline constexpr int kWalkTooLong = -1004;    // folder longer than a row's folder field holds
inline constexpr int kWalkMaxDepth = 64;
// The longest folder or name a row can hold.
inline constexpr std::size_t kMaxRowText = 259;

// Handed to the callback once per matching file.
struct FindFileRecord {
    std::string sPath;  // full path of the file being reported: folder, separator, name
    int nTotal = 0;     // files reported so far (the walk adds 1 after each callback that goes on)
    int iPass = 0;      // 0 counting pass, 1 indexing pass; read only by the callback
    // What the walk had to pass by (each also named in the debug log): subfolders that could
    // not be listed, and files or subfolders whose path is longer than a row holds.
    int nUnreadableFolders = 0;
    int nTooLong = 0;
};

// Returns non-zero to go on, 0 to stop the walk.
using WalkCallback = std::function<int(FindFileRecord& record)>;

// Walks `folder` (and with `recurse` its subfolders, at most 64 levels; links to folders are
// not followed) and calls back for every regular file whose name ends in one of the
// semicolon-separated `extensions` (ASCII letters without regard to case; no dot needed before
// the ending). `extensions` null or starting with '*' matches every file. The walk ends at the
// next entry once *stop is 1. A name or subfolder too long for a row, and a subfolder that cannot
// be listed, is skipped with a debug-log line and counted in the record. Returns record.nTotal, or a negative code above for the top folder.
int WalkMediaFiles(std::string_view folder, const char* extensions, int depth, int recurse,
                   const std::atomic<int>* stop, const WalkCallback& callback, FindFileRecord& record);

// Splits a full path at its last separator into folder (no trailing separator) and name; either
// output may be null. 1, or 0 when the path has no separator (nothing is written then). On Linux
// a path whose only separator is the leading one is a file in the root: folder "".
int SplitPath(std::string_view path, std::string* nameOut, std::string* folderOut);

// True when the name ends in one of the extension list's entries, as the walk matches.
bool NameMatchesExtensions(std::string_view name, const char* extensions);
