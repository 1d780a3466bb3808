// The fixture of the update client's tests: a test update server that signs its lists with a
// key made for the test, the client's folders in a temporary folder, and a run to its end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "update/archive_builders.h"
#include "update/ferrun.h"
#include "update/file_helpers.h"
#include "update/log_capture.h"
#include "update/recording_owner.h"
#include "update/update_owner.h"
#include "update/update_test_server.h"

namespace update_testing {

using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline constexpr uint32_t kListedTime = 1600000000;

// Every file under a folder, relative, so a test can show that nothing else was written.
inline std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every folder under a folder, relative.
inline std::vector<std::string> FoldersUnder(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_directory()) out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

class FerrunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeUpdateKeyPair(&publicKey, &secretKey));
        server.SetSigningKey(secretKey);
        for (const char* f : {"main", "pf", "sys", "tmp", "desk", "pkg"}) fs::create_directory(root.path() / f);
        folders.main = root.file("main");
        folders.programFiles = root.file("pf");
        folders.system = root.file("sys");
        folders.temp = root.file("tmp");
        folders.desktop = root.file("desk");
    }

    std::string Main(const std::string& rel) const { return root.file("main/" + rel); }

    // A file the server serves, with the time the list will carry.
    void Serve(const std::string& name, const std::string& content, uint32_t time = kListedTime) {
        WriteFile(root.file("pkg/" + name), content);
        ASSERT_TRUE(SetTime(root.file("pkg/" + name), time));
    }
    void ServeBytes(const std::string& name, const Bytes& content) {
        WriteFile(root.file("pkg/" + name), content);
        ASSERT_TRUE(SetTime(root.file("pkg/" + name), kListedTime));
    }
    void Package(std::vector<PackageFile> files) { server.AddPackage("pack", root.file("pkg"), std::move(files)); }

    FerrunLimits Limits() const {
        FerrunLimits l = limits;
        l.socket.connect = 1000ms;
        l.socket.send = 1000ms;
        l.socket.receiveIdle = idle;
        l.socket.threadStop = 2000ms;
        l.socket.settle = 0ms;
        l.stopPause = 0ms;
        l.workerStop = 2000ms;
        return l;
    }

    // Runs the package until the worker ends; the final state.
    int Run(int download = 1) {
        CFerrun client;
        client.SetLimits(Limits());
        client.SetOwner(&owner);
        EXPECT_EQ(client.iSetSize(256, 32768, 64, 128), 1);
        client.SetFolders(folders);
        client.SetPublicKey(publicKey);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.iConnect("127.0.0.1", server.port()), 1);
        EXPECT_EQ(client.iStartUpdate("pack", download), 256);
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!client.bWorkerEnded() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
        EXPECT_TRUE(client.bWorkerEnded());
        elapsed = std::chrono::steady_clock::now() - start;
        expected = client.llBytesExpected();
        received = client.llBytesReceived();
        failed = client.bFailed();
        return client.iGetState();
    }

    LogCapture log;  // first, so the client's log names resolve into it
    TempDir root;
    UpdateTestServer server;
    RecordingOwner owner;
    UpdateFolderTable folders;
    std::chrono::milliseconds idle{5000};
    FerrunLimits limits;  // the time limits of the run itself, for the tests that shorten them
    UpdatePublicKey publicKey{};
    UpdateSecretKey secretKey{};
    int64_t expected = 0;
    int64_t received = 0;
    bool failed = false;
    std::chrono::steady_clock::duration elapsed{};
};

}  // namespace update_testing
