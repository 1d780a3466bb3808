// DTS-HD extension substream header (sync 64 58 20 25) and its first audio asset descriptor:
// what a stream without a core (DTS Express) says of its rate and channels.
#pragma once

#include <cstdint>
#include <span>

#include "probe/streams/dts_header.h"

// Decodes the substream header at the start of `bytes`. False when the bytes are not one, or
// the header leaves out the static fields that hold the rate and channels. The bit rate is not
// stated (0).
bool DecodeDtsSubstream(std::span<const uint8_t> bytes, DtsFrameInfo* out);
