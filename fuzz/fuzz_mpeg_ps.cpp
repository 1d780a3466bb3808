// Fuzzes the MPEG program stream reader in both modes. With the first byte odd, the rest is split
// into a head and a tail 100,000 zero bytes apart, so the end-of-file clock search reads its own
// window.
#include <vector>

#include "fuzz_common.h"
#include "probe/io/file_io.h"
#include "probe/containers/mpeg_ps_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        const std::size_t half = bytes.size() / 2;
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(half), 100000, 0);
    }
    FuzzStream stream(bytes.data(), bytes.size());
    if (!stream.get()) return 0;
    for (bool checkOnly : {true, false}) {
        MediaProbeResult result;
        result.llFileLength = FileLength64(stream.get());
        RunMpg(stream.get(), &result, checkOnly);
    }
    return 0;
}
