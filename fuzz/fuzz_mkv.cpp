// Fuzzes the Matroska reader over the input as a stream, with the length the dispatcher would give.
#include "fuzz_common.h"
#include "probe/io/file_io.h"
#include "probe/containers/mkv_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStream stream(data, size);
    if (!stream.get()) return 0;
    MediaProbeResult result;
    result.llFileLength = result.llSize = FileLength64(stream.get());
    RunMkv(stream.get(), &result);
    return 0;
}
