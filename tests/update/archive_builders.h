// Archives made in the tests: ZIP through libzip, cabinets byte by byte (stored or MSZIP).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace update_testing {

using ArchiveMember = std::pair<std::string, std::string>;  // name as stored, contents

// Writes a ZIP archive with deflated members (names stored exactly as given).
void WriteZip(const std::string& path, const std::vector<ArchiveMember>& members);

enum class CabMethod { kStored = 0, kMsZip = 1 };

// A single-folder cabinet: the 36-byte header, one folder record, one record per file, then the
// data blocks (at most 32,768 bytes each before compression; MSZIP blocks start with "CK" and
// hold a raw deflate stream; checksums 0, which means none).
testing_support::Bytes BuildCabinet(const std::vector<ArchiveMember>& members, CabMethod method);

}  // namespace update_testing
