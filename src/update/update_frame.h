// The frames of the update protocol: an 8-character tag, one zero byte, a 32-bit little-endian
// payload length, the payload. Requests travel in 256-byte blocks, replies in 32,768-byte blocks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr int kUpdateSendBlock = 256;
inline constexpr int kUpdateRecvBlock = 32768;
inline constexpr int kUpdateSendSlots = 64;
inline constexpr int kUpdateRecvSlots = 128;
inline constexpr int kUpdateFrameHeader = 13;

inline constexpr std::string_view kTagGetSection = "_GSECTN:";  // client: the package name
inline constexpr std::string_view kTagFileList = "_PFLIST:";    // server: part of the file list
inline constexpr std::string_view kTagFileIndex = "_GFNDEX:";   // client: indexes of needed files
inline constexpr std::string_view kTagFileSave = "_PFSAVE:";    // server: a piece of a file
inline constexpr std::string_view kTagPackageEnd = "_PAREND:";  // server: end of the package
inline constexpr std::string_view kTagError = "_PERMSG:";       // server: error number as text

struct UpdateFrame {
    std::string_view tag;             // the 8 tag characters
    int32_t length = 0;               // the payload length as sent
    std::span<const uint8_t> payload;
};

enum class FrameCheck { kOk, kUnknownTag, kBadLength };

// Reads the frame at the start of a received block. The tag must be one of the six, the length
// at least 0, at most `largest` and within the block.
FrameCheck ReadUpdateFrame(std::span<const uint8_t> block, int largest, UpdateFrame* out);

// Tag, zero byte, length and payload; false (nothing built) when it would not fit `blockSize`.
bool BuildUpdateFrame(std::string_view tag, std::span<const uint8_t> payload, int blockSize,
                      std::vector<uint8_t>* out);
