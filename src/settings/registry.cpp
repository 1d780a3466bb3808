#include "settings/registry.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// A value as it is kept: text without its terminating zero, a number as 4 little-endian bytes,
// or raw bytes.
struct StoredValue {
    RegType type = RegType::kNone;
    std::string bytes;
};

QString ToQ(std::string_view text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

std::string FromQ(const QString& text) { return text.toLocal8Bit().toStdString(); }

// "A\\B\\C" as QSettings' "A/B/C", without empty components.
QString GroupPath(std::string_view subkey) {
    QString path;
    std::size_t start = 0;
    while (start <= subkey.size()) {
        std::size_t end = subkey.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = subkey.size();
        if (end > start) {
            if (!path.isEmpty()) path += u'/';
            path += ToQ(subkey.substr(start, end - start));
        }
        start = end + 1;
    }
    return path;
}

bool StorableName(std::string_view name) { return name.find_first_of("\\/") == std::string_view::npos; }

// The unnamed value is "." below its key, the name QSettings gives it in the Windows registry.
QString ValuePath(const QString& group, std::string_view name) {
    const QString leaf = name.empty() ? QStringLiteral(".") : ToQ(name);
    return group.isEmpty() ? leaf : group + u'/' + leaf;
}

std::string DwordBytes(uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

uint32_t DwordOf(const std::string& bytes) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

// ---- How a value looks in the INI file: the notation of registry export files. A number is
// "dword:" and eight hex digits, bytes are "hex:" and comma-separated pairs; text is itself, with
// "sz:" put before a text that would otherwise look like one of these.

constexpr std::string_view kDwordTag = "dword:";
constexpr std::string_view kHexTag = "hex:";
constexpr std::string_view kTextTag = "sz:";
// Text whose bytes would not come back through the file's Unicode text (a folder name that is
// not UTF-8): its bytes as comma-separated hex pairs, so it round-trips exactly.
constexpr std::string_view kTextBytesTag = "sz-hex:";

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendHexPairs(std::string& out, std::string_view bytes) {
    static const char* kHex = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
}

// "aa,bb,..." back into bytes; false when the text is not such pairs.
bool ParseHexPairs(std::string_view rest, std::string* bytes) {
    bool ok = true;
    while (!rest.empty() && ok) {
        const int hi = rest.size() >= 2 ? HexDigit(rest[0]) : -1;
        const int lo = rest.size() >= 2 ? HexDigit(rest[1]) : -1;
        ok = hi >= 0 && lo >= 0 && (rest.size() == 2 || rest[2] == ',');
        if (ok) *bytes += static_cast<char>(hi * 16 + lo);
        rest.remove_prefix(std::min<std::size_t>(3, rest.size()));
    }
    return ok;
}

QString EncodeIni(const StoredValue& v) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    switch (v.type) {
    case RegType::kDword: {
        const uint32_t n = DwordOf(v.bytes);
        out = kDwordTag;
        for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(n >> shift) & 0xF];
        return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
    }
    case RegType::kBinary:
        out = kHexTag;
        AppendHexPairs(out, v.bytes);
        return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
    default:
        if (FromQ(ToQ(v.bytes)) != v.bytes) {
            out = kTextBytesTag;
            AppendHexPairs(out, v.bytes);
            return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
        }
        if (StartsWith(v.bytes, kDwordTag) || StartsWith(v.bytes, kHexTag) || StartsWith(v.bytes, kTextTag) ||
            StartsWith(v.bytes, kTextBytesTag))
            return ToQ(std::string(kTextTag) + v.bytes);
        return ToQ(v.bytes);
    }
}

// A hand-edited or foreign value that fits no notation is text.
StoredValue DecodeIniText(const std::string& s) {
    if (StartsWith(s, kTextTag)) return {RegType::kString, s.substr(kTextTag.size())};
    if (StartsWith(s, kDwordTag) && s.size() == kDwordTag.size() + 8) {
        uint32_t n = 0;
        bool ok = true;
        for (std::size_t i = kDwordTag.size(); i < s.size() && ok; ++i) {
            const int d = HexDigit(s[i]);
            ok = d >= 0;
            n = (n << 4) | static_cast<uint32_t>(d < 0 ? 0 : d);
        }
        if (ok) return {RegType::kDword, DwordBytes(n)};
    }
    if (StartsWith(s, kHexTag)) {
        std::string bytes;
        if (ParseHexPairs(std::string_view(s).substr(kHexTag.size()), &bytes)) return {RegType::kBinary, bytes};
    }
    if (StartsWith(s, kTextBytesTag)) {
        std::string bytes;
        if (ParseHexPairs(std::string_view(s).substr(kTextBytesTag.size()), &bytes)) return {RegType::kString, bytes};
    }
    return {RegType::kString, s};
}

StoredValue DecodeVariant(const QVariant& v, bool native) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return {RegType::kDword, DwordBytes(v.toUInt())};
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return {RegType::kBinary, std::string(b.constData(), static_cast<std::size_t>(b.size()))};
    }
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return {RegType::kBinary, DwordBytes(static_cast<uint32_t>(v.toULongLong())) +
                                      DwordBytes(static_cast<uint32_t>(v.toULongLong() >> 32))};
    case QMetaType::QStringList: {
        // An INI line with bare commas reads as a list; it is one text.
        const std::string text = FromQ(v.toStringList().join(u','));
        return native ? StoredValue{RegType::kString, text} : DecodeIniText(text);
    }
    default: {
        const std::string text = FromQ(v.toString());
        return native ? StoredValue{RegType::kString, text} : DecodeIniText(text);
    }
    }
}

QVariant EncodeVariant(const StoredValue& v, bool native) {
    if (!native) return EncodeIni(v);
    switch (v.type) {
    case RegType::kDword:
        return QVariant(DwordOf(v.bytes));
    case RegType::kBinary:
        return QVariant(QByteArray(v.bytes.data(), static_cast<qsizetype>(v.bytes.size())));
    default:
        return QVariant(ToQ(v.bytes));
    }
}

// One opened store. `usable` is false when it could not be read: reads then find nothing and
// writes fail.
struct Store {
    std::unique_ptr<QSettings> qs;
    bool native = false;
    bool usable = false;
};

std::unique_ptr<QSettings> OpenIni(const QString& path) {
    auto qs = std::make_unique<QSettings>(path, QSettings::IniFormat);
    (void)qs->allKeys();  // reads the file now, so its status tells whether it was readable
    return qs;
}

Store Open(const SettingsRoot& root) {
    Store store;
    store.native = root.native();
    if (root.native()) {
        store.qs = std::make_unique<QSettings>(QString::fromStdString(root.location()), QSettings::NativeFormat);
        store.usable = store.qs->status() == QSettings::NoError;
        return store;
    }
    const QString path = ToQ(root.location());
    store.qs = OpenIni(path);
    if (store.qs->status() == QSettings::FormatError) {
        // A damaged file is put aside (kept for a look) and the settings start afresh from the
        // defaults, so the next save writes a sound file again. One that cannot be put aside
        // stays unusable: reads give the defaults, writes fail.
        store.qs.reset();
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::rename(path, aside)) {
            store.qs = std::make_unique<QSettings>(path, QSettings::IniFormat);
            return store;
        }
        store.qs = OpenIni(path);
    }
    store.usable = store.qs->status() == QSettings::NoError;
    return store;
}

// Writes pending changes; false when the store could not be written.
bool Commit(Store& store) {
    store.qs->sync();
    return store.qs->status() == QSettings::NoError;
}

#if defined(_WIN32)
std::wstring WinKeyPath(const QString& group) {
    QString p = group;
    p.replace(u'/', u'\\');
    return p.toStdWString();
}
#endif

bool KeyExists(Store& store, const QString& group) {
    if (group.isEmpty()) return true;
#if defined(_WIN32)
    if (store.native) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, WinKeyPath(group).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
#endif
    store.qs->beginGroup(group);
    const bool exists = !store.qs->childKeys().isEmpty() || !store.qs->childGroups().isEmpty();
    store.qs->endGroup();
    return exists;
}

// An INI file has no empty sections: a key without values is kept as an unnamed value holding
// nothing (QSettings' "@Invalid()"), which reads as "no such value".
void MarkKey(Store& store, const QString& group) { store.qs->setValue(ValuePath(group, ""), QVariant()); }

bool ReadStored(Store& store, const QString& group, std::string_view name, StoredValue& out) {
    if (!StorableName(name)) return false;
    const QVariant v = store.qs->value(ValuePath(group, name));
    if (!v.isValid()) return false;
    out = DecodeVariant(v, store.native);
    return true;
}

// Common opening of the reads: 1 read, -1 no such value, -2 key missing, kUnreadable when the
// store itself could not be read (the routines report that as a missing key).
constexpr int kUnreadable = -100;

int ReadValueAt(const SettingsRoot& root, std::string_view subkey, std::string_view name, StoredValue& out) {
    Store store = Open(root);
    if (!store.usable) return kUnreadable;
    const QString group = GroupPath(subkey);
    if (!KeyExists(store, group)) return -2;
    return ReadStored(store, group, name, out) ? 1 : -1;
}

int WriteStored(const SettingsRoot& root, std::string_view subkey, std::string_view name, const StoredValue& v) {
    Store store = Open(root);
    if (!store.usable) return -2;
    if (!StorableName(name)) return -1;
    const QString group = GroupPath(subkey);
    store.qs->setValue(ValuePath(group, name), EncodeVariant(v, store.native));
    // A key with a value of its own needs its empty marker no more: the file keeps no
    // "@Invalid()" line once anything real is in the key.
    const QString marker = ValuePath(group, "");
    if (!name.empty() && !store.native && store.qs->contains(marker) && !store.qs->value(marker).isValid())
        store.qs->remove(marker);
    return Commit(store) ? 1 : -2;
}

}  // namespace

SettingsRoot SettingsRoot::User() {
#if defined(_WIN32)
    return SettingsRoot(true, "HKEY_CURRENT_USER");
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return SettingsRoot(false, FromQ(folder + QStringLiteral("/tovalux/tovalux.ini")));
#endif
}

SettingsRoot SettingsRoot::IniFile(std::string path) { return SettingsRoot(false, std::move(path)); }

int iRegReadValue(const SettingsRoot& root, std::string_view subkey, std::string_view name, std::span<char> buffer,
                  RegType* type, std::size_t* length) {
    StoredValue v;
    const int rc = ReadValueAt(root, subkey, name, v);
    if (rc != 1) return rc == kUnreadable ? -2 : rc;
    std::string data = v.bytes;
    if (v.type == RegType::kString) data.push_back('\0');
    if (data.size() > buffer.size()) return -1;
    std::memcpy(buffer.data(), data.data(), data.size());
    if (type) *type = v.type;
    if (length) *length = data.size();
    return 1;
}

int iRegReadNumber(const SettingsRoot& root, std::string_view subkey, std::string_view name, uint32_t& value) {
    StoredValue v;
    const int rc = ReadValueAt(root, subkey, name, v);
    if (rc != 1) return rc == kUnreadable ? -2 : rc;
    if (v.type != RegType::kDword || v.bytes.size() != 4) return -3;
    value = DwordOf(v.bytes);
    return 1;
}

int iRegWriteValue(const SettingsRoot& root, std::string_view subkey, std::string_view name, RegType type,
                   const char* data, std::size_t length) {
    if (!data) data = "";
    if (length == 0) length = std::strlen(data);
    StoredValue v{type, std::string(data, length)};
    switch (type) {
    case RegType::kDword: {
        // Decimal text, as atol reads it; a negative number keeps its 32-bit pattern.
        const long long n = std::strtoll(v.bytes.c_str(), nullptr, 10);
        v.bytes = DwordBytes(static_cast<uint32_t>(n));
        break;
    }
    case RegType::kString:
        v.bytes.resize(std::strlen(v.bytes.c_str()));  // text ends at its first zero
        break;
    case RegType::kBinary:
        break;
    default:
        return -1;
    }
    return WriteStored(root, subkey, name, v);
}

int iRegWriteNumber(const SettingsRoot& root, std::string_view subkey, std::string_view name, uint32_t value) {
    return WriteStored(root, subkey, name, StoredValue{RegType::kDword, DwordBytes(value)});
}

int iRegCreateKey(const SettingsRoot& root, std::string_view subkey) {
    Store store = Open(root);
    if (!store.usable) return 0;
    const QString group = GroupPath(subkey);
    if (KeyExists(store, group)) return -1;
#if defined(_WIN32)
    if (store.native) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, WinKeyPath(group).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return 0;
        RegCloseKey(key);
        return 1;
    }
#endif
    MarkKey(store, group);
    return Commit(store) ? 1 : 0;
}

int iRegDeleteValue(const SettingsRoot& root, std::string_view subkey, std::string_view name) {
    Store store = Open(root);
    const QString group = GroupPath(subkey);
    if (!store.usable || !KeyExists(store, group)) return -2;
    StoredValue unused;
    if (!ReadStored(store, group, name, unused)) return -1;
#if defined(_WIN32)
    if (store.native) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, WinKeyPath(group).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return -1;
        const std::wstring wname = ToQ(name).toStdWString();
        const LONG rc = RegDeleteValueW(key, wname.c_str());
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? 1 : -1;
    }
#endif
    if (name.empty()) {
        MarkKey(store, group);
    } else {
        // QSettings removes a name with everything below it; a subkey of the same name is not part
        // of the value, so it is put back.
        const QString path = ValuePath(group, name);
        std::vector<std::pair<QString, QVariant>> below;
        store.qs->beginGroup(path);
        for (const QString& k : store.qs->allKeys()) below.emplace_back(path + u'/' + k, store.qs->value(k));
        store.qs->endGroup();
        store.qs->remove(path);
        for (const auto& [k, v] : below) store.qs->setValue(k, v);
        if (!KeyExists(store, group)) MarkKey(store, group);
    }
    return Commit(store) ? 1 : -1;
}

int iRegDeleteKey(const SettingsRoot& root, std::string_view subkey) {
    Store store = Open(root);
    const QString group = GroupPath(subkey);
    if (!store.usable || !KeyExists(store, group)) return -2;
    if (group.isEmpty()) return -1;
#if defined(_WIN32)
    if (store.native) {
        return RegDeleteKeyW(HKEY_CURRENT_USER, WinKeyPath(group).c_str()) == ERROR_SUCCESS ? 1 : -1;
    }
#endif
    store.qs->beginGroup(group);
    if (!store.qs->childGroups().isEmpty()) {
        store.qs->endGroup();
        return -1;
    }
    // Each value by itself: the key's own path may also be a value of its parent key.
    for (const QString& k : store.qs->childKeys()) store.qs->remove(k);
    store.qs->endGroup();
    return Commit(store) ? 1 : -1;
}

int iRegKeyExists(const SettingsRoot& root, std::string_view subkey) {
    Store store = Open(root);
    return store.usable && KeyExists(store, GroupPath(subkey)) ? 1 : 0;
}

int iRegReadDefaultText(const SettingsRoot& root, std::string_view subkey, std::string& text) {
    StoredValue v;
    const int rc = ReadValueAt(root, subkey, "", v);
    if (rc != 1) return rc == kUnreadable ? kRegErrorAccess : kRegErrorNotFound;
    if (v.type != RegType::kString) return kRegErrorInvalidData;
    if (v.bytes.size() > 259) return kRegErrorMoreData;
    text = v.bytes;
    return 0;
}
