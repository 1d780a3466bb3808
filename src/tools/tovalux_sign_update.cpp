// tovalux-sign-update: makes the release key and signs an update package's file list, so the
// program installs the package (scripts/sign-update runs it; see the README's update section).
//
//   tovalux-sign-update keygen SECRET_KEY_FILE
//       writes a new secret key (readable by its owner only) and prints the public key, the
//       value of -DTOVALUX_UPDATE_PUBLIC_KEY
//   tovalux-sign-update sign SECRET_KEY_FILE PACKAGE LIST_FILE OUT_FILE
//       LIST_FILE has one line per file the server lists, tab-separated: action letter, folder
//       key, subfolder (may be empty), name, the file's path here ("-" for a "D" entry, which
//       signs size 0). Writes OUT_FILE, the "update.sig" the server lists as one more file under
//       folder key "T" (its own size, any time).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_status.h"
#include "update/update_signature.h"

namespace {

int UsageError(const char* problem) {
    std::fprintf(stderr,
                 "tovalux-sign-update: %s\n"
                 "usage: tovalux-sign-update keygen SECRET_KEY_FILE\n"
                 "       tovalux-sign-update sign SECRET_KEY_FILE PACKAGE LIST_FILE OUT_FILE\n",
                 problem);
    return 2;
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "tovalux-sign-update: %s\n", text.c_str());
    return 1;
}

// Writes the whole buffer to a new file that must not exist yet, readable by its owner only.
bool WriteNewPrivateFile(const std::string& path, const void* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = write(fd, data, size) == static_cast<ssize_t>(size) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// Writes through a temporary file beside the target, renamed over it when complete.
bool WriteReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

int KeyGen(const std::string& secretPath) {
    UpdatePublicKey pub{};
    UpdateSecretKey secret{};
    if (!MakeUpdateKeyPair(&pub, &secret)) return Fail("cannot make a key pair");
    if (!WriteNewPrivateFile(secretPath, secret.data(), secret.size()))
        return Fail("cannot create " + secretPath + " (it must not exist yet)");
    std::printf("%s\n", HexText(pub).c_str());
    return 0;
}

int Sign(const std::string& secretPath, const std::string& package, const std::string& listPath, const std::string& outPath) {
    UpdateSecretKey secret{};
    std::ifstream key(secretPath, std::ios::binary);
    if (!key.read(reinterpret_cast<char*>(secret.data()), secret.size()) || key.get() != EOF)
        return Fail("cannot read the secret key " + secretPath);
    std::ifstream list(listPath);
    if (!list) return Fail("cannot read " + listPath);
    std::vector<SignedFile> files;
    int lineNo = 0;
    for (std::string line; std::getline(list, line);) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto f = SplitTabs(line);
        if (f.size() != 5 || f[0].size() != 1 || f[1].size() != 1)
            return Fail(listPath + ":" + std::to_string(lineNo) + ": expected ACTION<tab>KEY<tab>SUBFOLDER<tab>NAME<tab>PATH");
        SignedFile file;
        file.cAction = f[0][0];
        file.cFolderKey = f[1][0];
        file.sSubFolder = f[2];
        file.sName = f[3];
        if (f[4] != "-") {
            const int64_t size = FileSize64(f[4].c_str());
            if (size < 0 || size > 0xFFFFFFFFll || !Sha256OfFile(f[4], &file.hash))
                return Fail(listPath + ":" + std::to_string(lineNo) + ": cannot read " + f[4] + " (or it is 4 GiB or more)");
            file.iSize = static_cast<uint32_t>(size);
        }
        files.push_back(std::move(file));
    }
    std::vector<uint8_t> signedList;
    if (!BuildSignedList(package, files, secret, &signedList)) return Fail("cannot sign the list");
    if (!WriteReplacing(outPath, signedList)) return Fail("cannot write " + outPath);
    std::printf("%s: %zu files signed, %zu bytes\n", outPath.c_str(), files.size(), signedList.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "keygen") return KeyGen(args[1]);
    if (args.size() == 5 && args[0] == "sign") return Sign(args[1], args[2], args[3], args[4]);
    return UsageError(args.empty() ? "no command given" : "wrong arguments");
}
