// MPEG transport stream reader (mts, ts, tp, m2ts): the streams of the program to report (the
// first with readable video, else with readable audio) from the start of the file, or of the PIDs
// that carry PES packets where there are no tables; the length from the program clock at both
// ends, or from the time stamps where the clock PID carries none.
#pragma once

#include <cstdio>

#include "probe/probe_types.h"

// Reads at most 1 MiB from `iTagLength` on and a window at the end of the file. Fills the video
// record (codec, picture size; dFrameRate), the audio record (codec, sample rate, kbit/s,
// channels), iDuration and iBitrate (kilo = 1,000) as far as the stream tells them. 1 when the
// file is a transport stream (188-, 192- or 204-byte packets), 0 when it is not or an argument is
// missing; nothing is filled then. The position is restored.
int RunMts(std::FILE* file, MediaProbeResult* result);
