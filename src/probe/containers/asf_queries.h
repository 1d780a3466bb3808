// The ASF queries over a window already read, shared by the file-level queries and the probes
// that run many queries over one read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "probe/containers/asf_window.h"

// One query's answer, and where a query that does not restore leaves the file.
struct AsfAnswer {
    bool ok = false;
    uint64_t value = 0;
    int64_t end = -1;
};

AsfAnswer AsfFilePropertyIn(const AsfWindow& w, int code);
AsfAnswer AsfDataObjectIn(const AsfWindow& w, int code);
// The simple index object taken to start at `at` (its fields read from the file).
AsfAnswer AsfSimpleIndexAt(std::FILE* file, int64_t at, int code);
// Where the simple index search starts: the end of the data object found in the window; -1
// when there is no data object or its size cannot be an object's.
int64_t AsfSimpleIndexSearchStart(const AsfWindow& w);
// The simple index object's offset, searched from the end of the data object; -1 when absent.
int64_t AsfFindSimpleIndex(std::FILE* file, const AsfWindow& w);
// For 208 the value holds the four raw bytes as they lie; for 103 the codec index as uint32.
AsfAnswer AsfStreamQueryIn(const AsfWindow& w, int code);
// The codec list text into `out`; false when there is none. The codec list is looked for from
// the header object's start (the start of the file when no header object was recognised); `w`
// serves when it starts there, else that window is read.
bool AsfCodecListTextIn(std::FILE* file, const AsfWindow& w, int code, char* out, std::size_t outSize, int64_t* end);
int AsfDurationIn(const AsfWindow& w);
