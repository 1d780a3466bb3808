// tovalux-box update-check against the test update server, and tovalux-sign-update making a key
// and a signed list the client accepts: the tools as a person runs them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "update/file_helpers.h"
#include "update/log_capture.h"
#include "update/update_run.h"
#include "update/update_signature.h"
#include "update/update_test_server.h"

using namespace update_testing;
using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Both the installed program and the served one get this time, so only their content tells them
// apart.
constexpr uint32_t kListedTime = 1600000000;

std::string Tool(const char* name) { return ShellQuote(std::string(TOVALUX_BINARY_DIR) + "/" + name); }

std::string LastLine(const std::string& text) {
    // Trailing newlines are dropped first. For "a\nupdate: 2\n\n" the result is "update: 2", and
    // text with no newline is returned whole.
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const std::size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

class UpdateCheckTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The server signs with the secret key, and Check passes the public key in hex through
        // --key.
        ASSERT_TRUE(MakeUpdateKeyPair(&publicKey, &secretKey));
        server.SetSigningKey(secretKey);
        prefix = root.file("prefix");
        fs::create_directories(prefix + "/bin");
        WriteFile(prefix + "/bin/tovalux", "program v1");
        ASSERT_TRUE(SetTime(prefix + "/bin/tovalux", kListedTime));
        fs::create_directories(root.path() / "pkg-main");
        fs::create_directories(root.path() / "pkg-module");
        // The update module writes its command line where the test can see it.
        WriteFile(root.file("pkg-module/frunmod"), "#!/bin/sh\nprintf '%s' \"$1\" > " + ShellQuote(root.file("started")) + "\n");
        server.AddPackage(kModulePackage, root.file("pkg-module"), {{'U', 'M', "", "frunmod", "frunmod"}});
    }
    void MainPackage(const std::string& content) {
        WriteFile(root.file("pkg-main/tovalux"), content);
        ASSERT_TRUE(SetTime(root.file("pkg-main/tovalux"), kListedTime));
        // The program is served into the bin folder, where prefix/bin/tovalux is installed.
        server.AddPackage(kMainPackage, root.file("pkg-main"), {{'U', 'M', "bin", "tovalux", "tovalux"}});
    }
    CommandResult Check(const std::string& options) {
        return RunCommand(Tool("tovalux-box") + " update-check --server 127.0.0.1:" + std::to_string(server.port()) +
                          " --prefix " + ShellQuote(prefix) + " --key " + HexText(publicKey) + " " + options);
    }

    LogCapture log;  // the tool inherits HOME, so its log lines land here too
    TempDir root;
    UpdateTestServer server;
    UpdatePublicKey publicKey{};
    UpdateSecretKey secretKey{};
    std::string prefix;
};

TEST_F(UpdateCheckTool, CheckTellsWhatIsDueAndChangesNothing) {
    struct Case {
        const char* served;
        const char* last;
    } cases[] = {{"program v1", "update: -2"}, {"program v2, larger", "update: 2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.served);
        MainPackage(c.served);
        const CommandResult r = Check("");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(LastLine(r.out), c.last);
        EXPECT_EQ(Text(prefix + "/bin/tovalux"), "program v1");
        EXPECT_FALSE(fs::exists(prefix + "/libexec"));
    }
    // Each of the two checks asked for the main package and nothing more. The module package was
    // not asked for.
    EXPECT_EQ(server.PackagesAsked(), (std::vector<std::string>{kMainPackage, kMainPackage}));
}

TEST_F(UpdateCheckTool, DownloadInstallsAndStartsTheSignedModule) {
    MainPackage("program v2, larger");
    const CommandResult r = Check("--download");
    EXPECT_EQ(r.status, 0) << r.err;
    // With --download the module is installed under libexec/tovalux and started.
    EXPECT_EQ(LastLine(r.out), "update: 1");
    const std::string module = prefix + "/libexec/tovalux/frunmod";
    EXPECT_TRUE(fs::exists(module));
    // The module starts apart from the tool, so the test waits up to 250 × 20 ms = 5 s for its
    // file.
    for (int i = 0; i < 250 && !fs::exists(root.file("started")); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Text(root.file("started")),
              "1|0|127.0.0.1:" + std::to_string(server.port()) + "|tovalux_dx|" + prefix + "/bin/tovalux");
}

TEST_F(UpdateCheckTool, UnsignedModuleIsNeitherInstalledNorStarted) {
    MainPackage("program v2, larger");
    server.SetSigningFault(SigningFault::kOtherKey);
    const CommandResult r = Check("--download");
    EXPECT_EQ(r.status, 0) << r.err;
    // The tool still exits 0, but reports 0 and leaves neither the module nor its start behind.
    EXPECT_EQ(LastLine(r.out), "update: 0");
    EXPECT_FALSE(fs::exists(prefix + "/libexec"));
    EXPECT_FALSE(fs::exists(root.file("started")));
    EXPECT_TRUE(log.Has("Dist - Signature Refused(signature does not match the built-in key); nothing installed"));
}

TEST_F(UpdateCheckTool, UsageErrorsExitTwoAndAskNothing) {
    const std::string port = std::to_string(server.port());
    // Each set is a usage error: no options, a missing prefix, a missing server, no port, port 0,
    // port 70000, a three-digit key, an extra argument and an unknown option.
    for (const std::string& args : std::vector<std::string>{"", "--server 127.0.0.1:" + port, "--prefix " + prefix, "--server 127.0.0.1 --prefix x",
                                   "--server 127.0.0.1:0 --prefix x", "--server 127.0.0.1:70000 --prefix x",
                                   "--server 127.0.0.1:" + port + " --prefix x --key abc", "--server 127.0.0.1:" + port + " --prefix x extra",
                                   "--server 127.0.0.1:" + port + " --prefix x --frobnicate"}) {
        SCOPED_TRACE(args);
        const CommandResult r = RunCommand(Tool("tovalux-box") + " update-check " + args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: tovalux-box"), std::string::npos);
    }
    // All arguments are refused before any connection is made.
    EXPECT_EQ(server.Connections(), 0);
}

TEST(SignUpdateTool, SignsAListTheClientAccepts) {
    TempDir dir;
    const CommandResult gen = RunCommand(Tool("tovalux-sign-update") + " keygen " + ShellQuote(dir.file("release.key")));
    ASSERT_EQ(gen.status, 0) << gen.err;
    UpdatePublicKey key{};
    // keygen prints the public key in hex on its last line.
    ASSERT_TRUE(ParseHex(LastLine(gen.out), key));
    struct stat st {};
    ASSERT_EQ(stat(dir.file("release.key").c_str(), &st), 0);
    // The secret key file is readable and writable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second keygen never overwrites the key.
    EXPECT_EQ(RunCommand(Tool("tovalux-sign-update") + " keygen " + ShellQuote(dir.file("release.key"))).status, 1);

    WriteFile(dir.file("frunmod"), "module");
    // The fields are tab-separated: action, type, subfolder, name and source path. The delete
    // entry has "-" for its source.
    WriteFile(dir.file("list.txt"), "U\tM\t\tfrunmod\t" + dir.file("frunmod") + "\nD\tM\told\tgone.txt\t-\n");
    const CommandResult sign = RunCommand(Tool("tovalux-sign-update") + " sign " + ShellQuote(dir.file("release.key")) +
                                          " frunmod " + ShellQuote(dir.file("list.txt")) + " " + ShellQuote(dir.file("update.sig")));
    ASSERT_EQ(sign.status, 0) << sign.err;
    const Bytes file = ReadFile(dir.file("update.sig"));
    std::vector<SignedFile> read;
    // The signature is checked against the package name given to sign, "frunmod".
    ASSERT_EQ(VerifySignedList(file, key, "frunmod", &read), SignatureCheck::kOk);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].sName, "frunmod");
    // 6 is the length of "module".
    EXPECT_EQ(read[0].iSize, 6u);
    Sha256Digest hash{};
    ASSERT_TRUE(Sha256OfFile(dir.file("frunmod"), &hash));
    EXPECT_EQ(read[0].hash, hash);
    EXPECT_EQ(read[1].cAction, 'D');
    EXPECT_EQ(read[1].sSubFolder, "old");

    // A line with three fields makes sign exit 1 without writing the output file.
    WriteFile(dir.file("bad.txt"), "U\tM\tonly three\n");
    EXPECT_EQ(RunCommand(Tool("tovalux-sign-update") + " sign " + ShellQuote(dir.file("release.key")) + " frunmod " +
                         ShellQuote(dir.file("bad.txt")) + " " + ShellQuote(dir.file("out.sig")))
                  .status,
              1);
    EXPECT_FALSE(fs::exists(dir.file("out.sig")));
    // With no arguments at all the tool exits with status 2.
    EXPECT_EQ(RunCommand(Tool("tovalux-sign-update")).status, 2);
}

}  // namespace
