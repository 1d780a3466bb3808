// The registry routines every settings access goes through, with the registry's return codes.
// On Windows they work on the real registry (current user's hive) through QSettings' native
// format; elsewhere on an INI file in the user's configuration folder, holding the same key
// paths and value names, and keeping a value's type (text, 4-byte number, bytes) with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Value types, numbered as the registry numbers them.
enum class RegType : uint32_t { kNone = 0, kString = 1, kBinary = 3, kDword = 4 };

// System error codes that iRegReadDefaultText returns (the registry's own numbers).
inline constexpr int kRegErrorNotFound = 2;      // key or value missing
inline constexpr int kRegErrorAccess = 5;        // the store could not be read
inline constexpr int kRegErrorInvalidData = 13;  // the value is not text
inline constexpr int kRegErrorMoreData = 234;    // the text does not fit

// The key all of the program's values live under.
inline constexpr std::string_view kTovaluxSettingsKey = "SOFTWARE\\Orvento\\Tovalux\\darazuda";

// Where the routines read and write: the current user's registry hive on Windows, an INI file
// elsewhere. Cheap to copy; each routine opens the store, does its work and closes it again.
class SettingsRoot {
public:
    // The user's own store: HKEY_CURRENT_USER on Windows; elsewhere
    // $XDG_CONFIG_HOME/tovalux/tovalux.ini (~/.config/tovalux/tovalux.ini).
    static SettingsRoot User();
    // An INI file at `path` (its folder is created on the first write).
    static SettingsRoot IniFile(std::string path);

    bool native() const { return native_; }
    // The INI file's path, or the hive's name.
    const std::string& location() const { return location_; }

private:
    SettingsRoot(bool native, std::string location) : native_(native), location_(std::move(location)) {}
    bool native_;
    std::string location_;
};

// Subkeys are backslash paths ("SOFTWARE\\Orvento\\Tovalux\\darazuda"). An empty value name is the
// key's unnamed (default) value. Value names holding '/' or '\\' cannot be stored and fail as a
// missing value (reads, deletes) or a failed store (writes).

// Reads a value into `buffer`. Text comes with its terminating zero, a number as 4 little-endian
// bytes. `type` and `length` (bytes placed) are filled when given. 1 read; -1 no such value or the
// buffer is too small; -2 key missing.
int iRegReadValue(const SettingsRoot& root, std::string_view subkey, std::string_view name, std::span<char> buffer,
                  RegType* type = nullptr, std::size_t* length = nullptr);

// Reads a 4-byte number; `value` is left alone on failure. 1; -1 no such value; -2 key missing;
// -3 the stored value is not a 4-byte number (text, bytes).
int iRegReadNumber(const SettingsRoot& root, std::string_view subkey, std::string_view name, uint32_t& value);

// Opens or creates the key and stores a value of `type`. kDword takes decimal text and stores its
// number. Text and bytes take `length` bytes of `data`, or up to its terminating zero when
// `length` is 0; text stops at its first zero. 1 written; -1 store failed; -2 the key could not be
// opened or created.
int iRegWriteValue(const SettingsRoot& root, std::string_view subkey, std::string_view name, RegType type,
                   const char* data, std::size_t length = 0);

// Opens or creates the key and stores a 4-byte number. 1; -1; -2 as iRegWriteValue.
int iRegWriteNumber(const SettingsRoot& root, std::string_view subkey, std::string_view name, uint32_t value);

// Creates the key when it is missing. 1 created; -1 existed already; 0 could not be created.
int iRegCreateKey(const SettingsRoot& root, std::string_view subkey);

// Removes one value; the key stays. 1; -1 failed (no such value); -2 key missing.
int iRegDeleteValue(const SettingsRoot& root, std::string_view subkey, std::string_view name);

// Removes a key with its values. As in the registry, a key that still has subkeys is not removed.
// 1; -1 failed; -2 key missing.
int iRegDeleteKey(const SettingsRoot& root, std::string_view subkey);

// 1 when the key exists, else 0.
int iRegKeyExists(const SettingsRoot& root, std::string_view subkey);

// Reads the key's unnamed value as text of at most 259 characters. 0 on success, else one of the
// kRegError codes above.
int iRegReadDefaultText(const SettingsRoot& root, std::string_view subkey, std::string& text);
