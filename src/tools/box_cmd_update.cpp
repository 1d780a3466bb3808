// update-check: the update check the program runs at start, run now against a given server for
// a program installed under a given prefix, whatever the date of the last check.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tools/box_command.h"
#include "update/update_run.h"
#include "update/update_signature.h"

namespace {

// "HOST:PORT" with a port of 1 to 65535.
bool ParseServer(const std::string& text, std::string* host, int* port) {
    // rfind splits at the last colon, so "a:b:8080" gives host "a:b" and port 8080; no colon, or a
    // colon first (empty host), is rejected.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    // The whole text after the colon must be a number: "h:80x" fails (end stops at 'x'), "h:"
    // fails (first == last), and "h:0" or "h:70000" fail the range check. *host is written only on
    // success.
    const auto [end, ec] = std::from_chars(first, last, *port);
    if (ec != std::errc() || end != last || first == last || *port < 1 || *port > 65535) return false;
    *host = text.substr(0, colon);
    return true;
}

// Turns iUpdatePack's result into a line for the user; any value not listed prints "unknown
// result".
const char* ResultText(int result) {
    switch (result) {
        case kUpdateModuleStarted: return "the update module was installed and started";
        case kUpdateFailed: return "the update did not complete; nothing was started (the debug log says why)";
        case kUpdateInvalidPath: return "the program is not where the prefix says it is installed";
        case kUpdateNothingToDo: return "every file is current";
        case kUpdateSkipped: return "skipped: no server or signing key, or the program's folder is not writable";
        case kUpdateAvailable: return "an update is due (--download fetches and starts it)";
    }
    return "unknown result";
}

// The BoxContext is never opened, so this command takes no lock and never loads data/.
int RunUpdateCheck(const std::vector<std::string>& args, BoxContext&) {
    const auto parsed = ParseArgs(args, {"--download"}, {"--server", "--prefix", "--key"}, "update-check");
    if (!parsed) return kExitUsage;
    if (!parsed->positional.empty() || !parsed->Has("--server") || !parsed->Has("--prefix"))
        return Usage("wrong arguments for 'update-check'");
    std::string host;
    int port = 0;
    if (!ParseServer(parsed->Value("--server"), &host, &port))
        return Usage("the server must be HOST:PORT, not '" + parsed->Value("--server") + "'");
    // Starts from the built-in key; --key replaces it only when given, and it must pass ParseHex.
    UpdatePublicKey key = UpdateSigningKey();
    if (parsed->Has("--key") && !ParseHex(parsed->Value("--key"), key))
        return Usage("the key must be 64 hex digits (scripts/sign-update keygen prints one)");
    // The prefix is made absolute and its trailing separators removed, so the program path,
    // programFiles and lib folder are all built from the same text.
    const std::string prefix = AbsoluteFolder(parsed->Value("--prefix"));

    // The defaults come from the expected program path under the prefix; the lines below then
    // override the server, port, key and folders.
    UpdateRunSetup setup = DefaultUpdateRunSetup(ExpectedProgramPath(prefix));
    setup.server = host;
    setup.port = port;
    setup.publicKey = key;
    setup.folders.programFiles = prefix;
#if !defined(_WIN32)
    // Only outside Windows is the system folder set, to PREFIX/lib; on Windows it keeps its
    // default.
    setup.folders.system = JoinPath(prefix, "lib");
#endif
    // Without --download the run only checks whether an update is due.
    setup.checkOnly = !parsed->Has("--download");
    StderrPrompt prompt;
    const int result = iUpdatePack(setup, nullptr, &prompt);
    // The exit code is 0 whatever the result, so a script must read the last line, "update: N", to
    // learn it.
    std::printf("%s\nupdate: %d\n", ResultText(result), result);
    return 0;
}

// Registered during static initialization; order 200 sets its place in the usage text.
const BoxCommandRegistration kUpdateCheck(
    {"update-check", 200,
     "  update-check --server HOST:PORT --prefix DIR [--download] [--key HEX]\n"
     "                                         the program's update check for the program installed\n"
     "                                         under DIR, now; --download also installs and starts the\n"
     "                                         update module; --key: the signing key instead of the\n"
     "                                         built-in one. Last line: update: N (the run's result)\n",
     RunUpdateCheck});

}  // namespace
