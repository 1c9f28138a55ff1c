#include "sound_servers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace vemo_test {
namespace {

constexpr int kServerLimitSeconds = 120;

std::string UniqueName(const char *stem)
{
    static std::atomic<int> count{0};
    return std::string(stem) + "-" + std::to_string(getpid()) + "-" + std::to_string(count++);
}

} // namespace

JackServer::JackServer(const std::string &workDir) : name_(UniqueName("vemo-jack"))
{
    // 256-frame periods keep the dummy backend's pace true; much shorter
    // ones make it run slow.
    server_ = std::make_unique<BoundedProcess>(ProcessOptions{
        {JACKD_PROGRAM, "-r", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"},
        {"JACK_NO_AUDIO_RESERVATION=1"},
        workDir + "/jackd.log",
        "",
        kServerLimitSeconds});
    ready_ = RunToEnd({{JACK_WAIT_PROGRAM, "-s", name_, "-w", "-t", "10"},
                       ClientEnvironment(),
                       workDir + "/jack_wait.log",
                       "",
                       15}) == 0;
}

std::vector<std::string> JackServer::ClientEnvironment() const
{
    return {"JACK_DEFAULT_SERVER=" + name_, "JACK_NO_START_SERVER=1"};
}

PipeWireSession::PipeWireSession(const std::string &workDir, const std::vector<std::string> &dropIns,
                                 const std::vector<std::string> &daemonEnvironment)
    : workDir_(workDir)
{
    char runtime[] = "/tmp/vemo-pw-XXXXXX";
    if (mkdtemp(runtime) == nullptr) {
        return;
    }
    runtimeDir_ = runtime;
    const std::string configDir = workDir + "/config/pipewire/pipewire.conf.d";
    std::filesystem::create_directories(configDir);
    std::filesystem::create_directories(workDir + "/state");
    for (size_t i = 0; i < dropIns.size(); ++i) {
        WriteFile(configDir + "/" + std::to_string(10 + i) + "-vemo-test.conf", dropIns[i]);
    }

    std::vector<std::string> environment = ClientEnvironment();
    environment.push_back("XDG_CONFIG_HOME=" + workDir + "/config");
    environment.push_back("XDG_STATE_HOME=" + workDir + "/state");
    environment.insert(environment.end(), daemonEnvironment.begin(), daemonEnvironment.end());
    session_ = std::make_unique<BoundedProcess>(ProcessOptions{
        {DBUS_RUN_SESSION_PROGRAM, "--", "/bin/sh", PIPEWIRE_SESSION_SCRIPT, PIPEWIRE_PROGRAM, WIREPLUMBER_PROGRAM},
        environment,
        workDir + "/pipewire.log",
        "",
        kServerLimitSeconds});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!ready_ && std::chrono::steady_clock::now() < deadline) {
        RunToEnd({{PW_METADATA_PROGRAM}, ClientEnvironment(), workDir + "/metadata.txt", workDir + "/metadata.err", 5});
        ready_ = ReadFile(workDir + "/metadata.txt").find("default.audio.sink") != std::string::npos;
        if (!ready_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

PipeWireSession::~PipeWireSession()
{
    session_.reset();
    if (!runtimeDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
}

bool PipeWireSession::WaitForLinkFrom(const std::string &port) const
{
    // pw-link -l lists each port with its links below it: "PORT\n  |-> PEER".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        RunToEnd({{PW_LINK_PROGRAM, "-l"}, ClientEnvironment(), workDir_ + "/links.txt", workDir_ + "/links.err", 5});
        if (ReadFile(workDir_ + "/links.txt").find(port + "\n  |-> ") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<std::string> PipeWireSession::ClientEnvironment() const
{
    return {"XDG_RUNTIME_DIR=" + runtimeDir_, "PIPEWIRE_RUNTIME_DIR=" + runtimeDir_};
}

} // namespace vemo_test
