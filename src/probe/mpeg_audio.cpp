#include "probe/mpeg_audio.h"

// Placeholder until the MPEG audio reader lands: no frame is ever found.
int RunMp3(std::FILE*, MediaProbeResult*, bool, int64_t) { return 0; }
int ReadMPEGaudioInfo(std::FILE*, MediaProbeResult*, int64_t, bool) { return 0; }
int DescribeMPEGaudioHeader(const uint8_t*, MpegHeaderDescription*, bool, int64_t, bool) { return 0; }
