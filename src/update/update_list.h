// The file list of an update package: its entries as the server sends them, the decision which
// files the client needs, and the requests that name those files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct UpdateFileEntry {
    char cAction = 0;     // 'U' size or time differ, 'G' local older, 'C' missing, 'D' delete; other: missing
    char cFolderKey = 0;  // a key of the folder table
    std::string sSubFolder;
    std::string sName;
    uint32_t iSize = 0;
    uint32_t tModified = 0;  // seconds since 1970 UTC
    std::string sFullPath;   // built when the list is complete; empty for a refused entry
    bool bNeeded = false;
};

// One "_PFLIST:" message.
struct FileListMessage {
    bool bLast = false;
    uint32_t iTotal = 0;  // the package's file count (only the first message's counts)
    std::vector<UpdateFileEntry> entries;
};

// File indexes are 16-bit, so no package can name more files than this.
inline constexpr uint32_t kMaxUpdateFiles = 65536;
// Longest subfolder or name text taken from the server (a Windows path's length); with the file
// count this bounds what a list can make the client keep.
inline constexpr std::size_t kMaxEntryText = 259;
// Smallest entry: action, key, two 16-bit lengths, size and time.
inline constexpr std::size_t kMinListEntryBytes = 14;

// Reads a "_PFLIST:" payload. false when it is cut short, when its entry count cannot fit in the
// payload, when the announced total exceeds kMaxUpdateFiles or a text exceeds kMaxEntryText;
// nothing is allocated from a count before it has passed these bounds.
bool ParseFileList(std::span<const uint8_t> payload, FileListMessage* out);

// What the client knows about the local file.
struct LocalFile {
    bool bExists = false;
    int64_t llSize = 0;
    int64_t tModified = 0;
};
LocalFile ExamineLocalFile(const std::string& path);

// Whether the entry's file has to be fetched ('D' entries never are).
bool IsFileNeeded(const UpdateFileEntry& entry, const LocalFile& local);

// The "_GFNDEX:" payloads for the needed indexes: as many indexes as fit a `sendBlock` block after
// the frame and the continuation byte, that byte 1 in every message but the last and 0 in the
// last. With no file needed the one payload is empty; the server ends the package on the last.
std::vector<std::vector<uint8_t>> BuildIndexRequests(std::span<const uint16_t> indexes, int sendBlock);
