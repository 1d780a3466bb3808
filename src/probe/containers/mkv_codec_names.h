// Short codec names for Matroska CodecID texts.
#pragma once

#include <string_view>

// The short name of an exact CodecID ("V_MPEG4/ISO/AVC" -> "h264"); any other CodecID is its own
// name.
std::string_view MkvCodecName(std::string_view codecId);
