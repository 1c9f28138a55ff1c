// `admtool analyze --follow --metrics-listen` scraped by a real Prometheus
// server, started here on 127.0.0.1 with its own data folder: what its
// query API answers is what a lab's dashboard would show. The log grows in
// two steps, so the endpoint must follow the bursts as they complete.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bounded_process.h"

namespace admtool_test {
namespace {

using Clock = std::chrono::steady_clock;
using vemo_test::BoundedProcess;
using vemo_test::ProcessOptions;
using vemo_test::ReadFile;

constexpr int kBursts = 10;  // written in two halves
constexpr double kDelayMs = 35.0;
// Each wait is for a scrape or two a second apart; a loaded machine may take far longer.
constexpr auto kPatience = std::chrono::seconds(30);
const std::string kPair = R"(from="handle=13:render",to="handle=13:hal")";

// A free port on the loopback address, for a server that cannot take 0.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0;
    close(fd);
    return bound ? ntohs(address.sin_port) : -1;
}

std::string UrlEncoded(const std::string &text)
{
    std::string out;
    for (const unsigned char c : text) {
        out += std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' ? std::string(1, static_cast<char>(c))
                                                                        : fmt::format("%{:02X}", c);
    }
    return out;
}

// An HTTP/1.0 GET on 127.0.0.1: the status and the body, or nullopt when
// nothing answers.
std::optional<std::pair<int, std::string>> Get(int port, const std::string &target)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return std::nullopt;
    }
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    std::string response;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = recv(fd, chunk, sizeof chunk, 0)) > 0) {
            response.append(chunk, static_cast<size_t>(got));
        }
    }
    close(fd);
    const size_t body = response.find("\r\n\r\n");
    int status = 0;
    if (body == std::string::npos || std::sscanf(response.c_str(), "HTTP/%*s %d", &status) != 1) {
        return std::nullopt;
    }
    return std::make_pair(status, response.substr(body + 4));
}

class PrometheusScrape : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The simulated run whose log admtool follows.
        ASSERT_EQ(vemo_test::RunToEnd({{ADMTOOL_PROGRAM, "simulate", "--clock", "virtual", "--bursts",
                                        std::to_string(kBursts), "--stream",
                                        fmt::format("13:render=0ms,hal={}ms", kDelayMs), "--log", dir_ + "/sim.log"},
                                       {},
                                       dir_ + "/simulate.out",
                                       "",
                                       60}),
                  0)
            << ReadFile(dir_ + "/simulate.out");
        std::ifstream sim(dir_ + "/sim.log");
        for (std::string line; std::getline(sim, line);) {
            lines_.push_back(line + "\n");
        }
        std::ofstream(Log(), std::ios::trunc).close();
    }

    std::string Log() const { return dir_ + "/followed.log"; }

    // Appends the log's lines up to and with the `bursts`-th burst's last.
    void WriteUpTo(int bursts)
    {
        std::ofstream log(Log(), std::ios::app);
        int seen = 0;
        for (; written_ < lines_.size() && seen <= bursts; ++written_) {
            seen += lines_[written_].find("handle=13:render,") != std::string::npos ? 1 : 0;
            if (seen > bursts) {
                break;
            }
            log << lines_[written_];
        }
    }

    // admtool's port, read from what it says on standard error.
    int StartAdmtool()
    {
        admtool_ = std::make_unique<BoundedProcess>(
            ProcessOptions{{ADMTOOL_PROGRAM, "analyze", "--follow", "--metrics-listen", "127.0.0.1:0",
                            "--metrics-label", "lab=e2e", Log()},
                           {},
                           dir_ + "/admtool.out",
                           dir_ + "/admtool.err",
                           120});
        const std::regex serving(R"(serving metrics at http://127\.0\.0\.1:([0-9]+)/metrics)");
        for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline;) {
            std::smatch match;
            const std::string err = ReadFile(dir_ + "/admtool.err");
            if (std::regex_search(err, match, serving)) {
                return std::stoi(match[1]);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "admtool did not say where it serves: " << ReadFile(dir_ + "/admtool.err");
        return -1;
    }

    // The server's port, once it is ready; it scrapes admtool every second.
    int StartPrometheus(int admtool_port)
    {
        const std::string config = dir_ + "/prometheus.yml";
        std::ofstream(config) << fmt::format("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                             "scrape_configs:\n  - job_name: vemoadm\n    static_configs:\n"
                                             "      - targets: ['127.0.0.1:{}']\n",
                                             admtool_port);
        // Another program may take the free port first: then the server
        // ends at once, and another port is tried.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int port = FreePort();
            prometheus_ = std::make_unique<BoundedProcess>(ProcessOptions{
                {PROMETHEUS_PROGRAM, "--config.file=" + config, "--storage.tsdb.path=" + dir_ + "/data",
                 "--storage.tsdb.retention.time=1h", fmt::format("--web.listen-address=127.0.0.1:{}", port),
                 "--log.level=warn"},
                {},
                dir_ + "/prometheus.log",
                "",
                120});
            for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline;) {
                const auto ready = Get(port, "/-/ready");
                if (ready && ready->first == 200) {
                    return port;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            prometheus_.reset();
        }
        ADD_FAILURE() << "Prometheus did not start: " << ReadFile(dir_ + "/prometheus.log");
        return -1;
    }

    // The series an instant query answers with, as the API lists them.
    nlohmann::json Series(const std::string &query) const
    {
        const auto answer = Get(prometheus_port_, "/api/v1/query?query=" + UrlEncoded(query));
        if (!answer || answer->first != 200) {
            return nlohmann::json::array();
        }
        const auto json = nlohmann::json::parse(answer->second, nullptr, false);
        return json.is_discarded() ? nlohmann::json::array() : json["data"]["result"];
    }

    // The value of an instant query with one series in its answer.
    std::optional<double> Query(const std::string &query) const
    {
        const nlohmann::json series = Series(query);
        if (series.size() != 1) {
            return std::nullopt;
        }
        return std::stod(series[0]["value"][1].get<std::string>());
    }

    // Queries until the answer is `want`; the last answer.
    std::optional<double> AwaitValue(const std::string &query, double want) const
    {
        std::optional<double> value;
        for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline;) {
            value = Query(query);
            if (value == want) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return value;
    }

    // The bucket bounds Prometheus holds for the pair, in order.
    std::vector<double> BucketBounds() const
    {
        std::vector<double> bounds;
        for (const auto &series : Series("vemoadm_stage_delay_seconds_bucket{" + kPair + "}")) {
            bounds.push_back(std::stod(series["metric"]["le"].get<std::string>()));  // "+Inf" too
        }
        std::sort(bounds.begin(), bounds.end());
        return bounds;
    }

    const std::string dir_ = PROMETHEUS_WORK_DIR;
    std::vector<std::string> lines_;
    size_t written_ = 0;
    std::unique_ptr<BoundedProcess> admtool_;
    std::unique_ptr<BoundedProcess> prometheus_;
    int prometheus_port_ = -1;
};

TEST_F(PrometheusScrape, CountsTheBurstsAsTheyCompleteAndPutsTheMedianInTheDelaysBucket)
{
    const int admtool_port = StartAdmtool();
    ASSERT_GT(admtool_port, 0);
    prometheus_port_ = StartPrometheus(admtool_port);
    ASSERT_GT(prometheus_port_, 0);
    const std::string count = "vemoadm_stage_delay_seconds_count{lab=\"e2e\"," + kPair + "}";

    WriteUpTo(kBursts / 2);
    EXPECT_EQ(AwaitValue(count, kBursts / 2), kBursts / 2) << ReadFile(dir_ + "/admtool.err");
    WriteUpTo(kBursts);
    EXPECT_EQ(AwaitValue(count, kBursts), kBursts) << ReadFile(dir_ + "/admtool.err");
    EXPECT_EQ(Query("vemoadm_stage_missing_bursts_total{" + kPair + "}"), 0.0);

    const std::optional<double> median =
        Query("histogram_quantile(0.5, vemoadm_stage_delay_seconds_bucket{" + kPair + "})");
    ASSERT_TRUE(median.has_value());
    // Within the bucket that holds the simulated delay (the measured one is
    // up to 1 ms more, the log's resolution): Prometheus interpolates inside it.
    const std::vector<double> bounds = BucketBounds();
    const auto upper = std::lower_bound(bounds.begin(), bounds.end(), kDelayMs / 1000.0);
    ASSERT_TRUE(upper != bounds.begin() && upper != bounds.end()) << bounds.size() << " bounds";
    EXPECT_GT(*median, *(upper - 1));
    EXPECT_LE(*median, *upper);
}

} // namespace
} // namespace admtool_test
