// Fuzzes the QuickTime/ISO atom reader over the input as a stream; the first byte picks the
// offset (an ID3v2 tag length) at which the walk starts.
#include "fuzz_common.h"
#include "probe/io/file_io.h"
#include "probe/containers/quicktime_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int tagLength = data[0] < 0xF0 ? 0 : data[0] & 0x0F;
    FuzzStream stream(data + 1, size - 1);
    if (!stream.get()) return 0;
    MediaProbeResult result;
    result.iTagLength = tagLength;
    result.llFileLength = FileLength64(stream.get());
    QuicktimeParseFile(stream.get(), &result);
    return 0;
}
