// File names that a path carried as text would lose: each with the neighbour that a lossy path
// (tabs taken out, bytes decoded as UTF-8 and back) would name instead. Tests put both files in
// one folder and check that a command acts on the first one only.
#pragma once

#include <array>
#include <string>

namespace testing_support {

struct OddName {
    const char* label;
    std::string name;       // the file the user chose
    std::string neighbour;  // the file a lossy path would name
};

// The name without its extension, for the companion files beside it ("movie.mkv" -> "movie").
inline std::string NameStem(const std::string& name) { return name.substr(0, name.rfind('.')); }

inline const std::array<OddName, 4>& OddNames() {
    static const std::array<OddName, 4> names = {{
        {"tab", "tab\tname.mkv", "tabname.mkv"},
        {"newline", "line\nbreak.mkv", "linebreak.mkv"},
        // Bytes that are not UTF-8 come back as U+FFFD (EF BF BD) from a UTF-8 round trip.
        {"invalid UTF-8", "bad\xff\xfe.flv", "bad\xef\xbf\xbd\xef\xbf\xbd.flv"},
        // "한글" in CP949, as archives made on Korean Windows carry it; read as UTF-8, C7 and DB
        // are bad leads and D1 B1 happens to be a valid pair.
        {"CP949", "\xc7\xd1\xb1\xdb.avi", "\xef\xbf\xbd\xd1\xb1\xef\xbf\xbd.avi"},
    }};
    return names;
}

}  // namespace testing_support
