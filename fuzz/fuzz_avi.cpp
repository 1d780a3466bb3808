// Fuzzes the RIFF/AVI reader, which opens its file by path.
#include "fuzz_common.h"
#include "probe/containers/avi_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(data, size, ".avi");
    MediaProbeResult result;
    result.llFileLength = static_cast<int64_t>(size);
    RunAvi(file.path(), &result);
    return 0;
}
