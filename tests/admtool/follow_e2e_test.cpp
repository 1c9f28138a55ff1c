// `admtool analyze --follow`: a log written while admtool reads it. Each
// burst's delays must come out soon after the burst's last line, not at the
// end, and the end (a signal, or the end of standard input) must give the
// usual report and exit status.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "admtool_runner.h"
#include "live_admtool.h"

namespace admtool_test {
namespace {

using Clock = std::chrono::steady_clock;

// Short bursts keep the test brief; the period is what a burst may wait.
constexpr int kPeriodMs = 300;
constexpr int kBursts = 4;
// Beyond the period: the 100 ms poll and a loaded machine.
constexpr auto kSlack = std::chrono::milliseconds(700);

// As a device logs it: the logger's own time in front, the detection's after it.
std::string Line(const std::string &stage, int at_ms)
{
    const int ms = 36'000'000 + at_ms;
    const std::string time =
        fmt::format("{:02}:{:02}:{:02}.{:03}", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
    return fmt::format("2026-01-01 {} 1 1 I D002562/VemoADM: CheckAudioData: find latency measurement "
                       "signal in handle=13:{}, Time={}+0.00\n",
                       time, stage, time);
}

// Writes burst after burst, render then hal 35 ms later, as a pipeline
// would, and says when each burst's last line went out.
template <typename Write>
std::vector<Clock::time_point> WriteBursts(Write &&write)
{
    std::vector<Clock::time_point> last_line;
    for (int b = 0; b < kBursts; ++b) {
        write(Line("render", b * kPeriodMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(35));
        write(Line("hal", b * kPeriodMs + 35));
        last_line.push_back(Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs - 35));
    }
    return last_line;
}

TEST(AnalyzeFollow, PrintsEachBurstOfAGrowingFileSoonAfterItsLastLineAndReportsOnSigint)
{
    const std::string path = TempPath("growing.log");
    std::ofstream(path, std::ios::trunc).close();
    LiveAdmtool admtool({"analyze", "--follow", "--json", "--ref", "handle=13:render", path});
    std::vector<Clock::time_point> printed;
    std::vector<nlohmann::json> objects;
    std::thread reader([&] {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (objects.size() < kBursts) {
            const auto line = admtool.ReadLine(deadline);
            if (!line) {
                return;
            }
            printed.push_back(Clock::now());
            objects.push_back(nlohmann::json::parse(*line, nullptr, false));
        }
    });
    std::ofstream log(path, std::ios::app);
    const auto last_line = WriteBursts([&](const std::string &line) { log << line << std::flush; });
    reader.join();

    ASSERT_EQ(objects.size(), size_t{kBursts});
    for (size_t b = 0; b < objects.size(); ++b) {
        SCOPED_TRACE("burst " + std::to_string(b + 1));
        EXPECT_EQ(objects[b]["burst"], b + 1);
        EXPECT_EQ(objects[b]["from"], "handle=13:render");
        EXPECT_EQ(objects[b]["to"], "handle=13:hal");
        EXPECT_EQ(objects[b]["delay_ms"], 35.0);
        EXPECT_LT(printed[b] - last_line[b], std::chrono::milliseconds(kPeriodMs) + kSlack);
    }
    admtool.Signal(SIGINT);
    const auto summary = admtool.ReadLine(Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(summary.has_value());
    const auto report = nlohmann::json::parse(*summary, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << *summary;
    EXPECT_EQ(report["pairs"][0]["count"], kBursts);
    EXPECT_EQ(report["pairs"][0]["median_ms"], 35.0);
    EXPECT_EQ(admtool.Wait(std::chrono::seconds(5)), 0);
    std::remove(path.c_str());
}

TEST(AnalyzeFollow, ReadsStandardInputAsItArrivesAndJudgesTheBudgetsAtItsEnd)
{
    LiveAdmtool admtool({"analyze", "--follow", "--budget", "render->hal<=30ms"});
    const auto last_line = WriteBursts([&](const std::string &line) { admtool.WriteInput(line); });
    const auto header = admtool.ReadLine(Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header, fmt::format("{:>6}  {:<12}  {:<20}  {:<20}  {}", "burst", "at", "from", "to", "delay_ms"));
    for (int b = 1; b <= kBursts; ++b) {
        const auto row = admtool.ReadLine(last_line.back() + std::chrono::milliseconds(kPeriodMs) + kSlack);
        ASSERT_TRUE(row.has_value()) << "burst " << b;
        // Before the input ends: the rows come as the bursts do.
        EXPECT_EQ(*row, fmt::format("{:>6}  {:<12}  {:<20}  {:<20}  {:>8}", b,
                                    fmt::format("10:00:00.{:03}", (b - 1) * kPeriodMs), "handle=13:render",
                                    "handle=13:hal", "35.000"));
    }
    admtool.CloseInput();
    std::string report;
    while (const auto line = admtool.ReadLine(Clock::now() + std::chrono::seconds(5))) {
        report += *line + "\n";
    }
    EXPECT_NE(report.find("input: 8 lines, 8 detections"), std::string::npos) << report;
    EXPECT_NE(report.find("handle=13:render->handle=13:hal<=30.000 ms: 35.000 ms, FAILED"), std::string::npos)
        << report;
    EXPECT_EQ(admtool.Wait(std::chrono::seconds(5)), 1);
}

// The last line a --json run prints before it ends: its report, parsed.
nlohmann::json ReportAtTheEnd(LiveAdmtool &admtool)
{
    std::string last;
    while (const auto line = admtool.ReadLine(Clock::now() + std::chrono::seconds(5))) {
        last = *line;
    }
    return nlohmann::json::parse(last, nullptr, false);
}

// Any of the signals that ask a program to end, a hang-up among them,
// ends the run with its report; SIGINT too when the run was started with it
// ignored, as a script's background job is. A hang-up ignored (nohup) is.
TEST(AnalyzeFollow, EndsWithTheReportOnSigintSigtermAndSighup)
{
    const struct {
        int signal;
        bool started_ignored;
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, true}, {SIGHUP, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.started_ignored ? ", started ignored" : ""));
        const std::string path = TempPath("signalled.log");
        std::ofstream(path) << Line("render", 0) << Line("hal", 35) << Line("render", kPeriodMs)
                            << Line("hal", kPeriodMs + 35);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous {};
        sigaction(c.signal, c.started_ignored ? &ignore : nullptr, &previous);
        LiveAdmtool admtool({"analyze", "--follow", "--json", path});  // inherits what is ignored
        sigaction(c.signal, &previous, nullptr);
        // The first burst's line shows it has read the log.
        ASSERT_TRUE(admtool.ReadLine(Clock::now() + std::chrono::seconds(5)).has_value());
        admtool.Signal(c.signal);
        if (c.signal == SIGHUP && c.started_ignored) {
            // Still following: burst rows may come, the report does not.
            const auto until = Clock::now() + std::chrono::milliseconds(500);
            while (const auto line = admtool.ReadLine(until)) {
                EXPECT_EQ(line->find("\"schema\""), std::string::npos) << *line;
            }
            admtool.Signal(SIGTERM);
        }
        const auto report = ReportAtTheEnd(admtool);
        ASSERT_FALSE(report.is_discarded());
        EXPECT_EQ(report["detections"], 4);
        EXPECT_EQ(admtool.Wait(std::chrono::seconds(5)), 0);
        std::remove(path.c_str());
    }
}

// As `tail -F` does: the log need not exist when the run starts.
TEST(AnalyzeFollow, WaitsForALogThatDoesNotExistYet)
{
    const std::string path = TempPath("not_yet.log");
    std::remove(path.c_str());
    LiveAdmtool admtool({"analyze", "--follow", "--json", "--ref", "handle=13:render", path});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few polls find nothing
    std::ofstream log(path);
    WriteBursts([&](const std::string &line) { log << line << std::flush; });
    const auto first = admtool.ReadLine(Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(nlohmann::json::parse(*first)["delay_ms"], 35.0);
    admtool.Signal(SIGINT);
    EXPECT_EQ(admtool.Wait(std::chrono::seconds(5)), 0);
    std::remove(path.c_str());
}

// A log rotated or cleared while its last line is still unfinished: that
// piece is dropped, not glued to the first line of what comes after.
TEST(AnalyzeFollow, DropsTheUnfinishedLastLineOfALogThatIsRotatedOrCleared)
{
    for (const bool rotate : {true, false}) {
        SCOPED_TRACE(rotate ? "rotated" : "cleared");
        const std::string path = TempPath("switched.log");
        // Cut inside the stage name: glued to the next line, it would make a stage of both.
        const std::string cut = Line("render", 2 * kPeriodMs);
        const std::string unfinished = cut.substr(0, cut.find("handle=13:") + 13);
        std::ofstream(path) << Line("render", 0) << Line("hal", 35) << Line("render", kPeriodMs)
                            << Line("hal", kPeriodMs + 35) << unfinished;
        LiveAdmtool admtool({"analyze", "--follow", "--json", path});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it reads to the unfinished line
        std::string after;
        for (int b = 2; b < 5; ++b) {
            after += Line("render", b * kPeriodMs) + Line("hal", b * kPeriodMs + 35);
        }
        if (rotate) {
            std::ofstream(path + ".new") << after;
            ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
        } else {
            std::ofstream(path, std::ios::trunc) << after;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        admtool.Signal(SIGINT);
        const auto report = ReportAtTheEnd(admtool);
        ASSERT_FALSE(report.is_discarded());
        EXPECT_EQ(report["detections"], 10);
        ASSERT_EQ(report["pairs"].size(), 1u) << report.dump();
        EXPECT_EQ(report["pairs"][0]["count"], 5);
        EXPECT_EQ(admtool.Wait(std::chrono::seconds(5)), 0);
        std::remove(path.c_str());
    }
}

// More io handles than are kept: every burst is still printed, and the
// report covers the handles heard from last and says how many went.
TEST(AnalyzeFollow, PrintsEveryHandlesBurstsAndReportsTheHandlesHeardFromLast)
{
    constexpr int kHandles = 70;
    std::string log;
    for (int handle = 1; handle <= kHandles; ++handle) {
        for (int b = 0; b < 2; ++b) {
            const int at_ms = (handle * 2 + b) * kPeriodMs;
            for (const auto &[stage, delay_ms] : {std::pair{"render", 0}, std::pair{"hal", 35}}) {
                const int ms = 36'000'000 + at_ms + delay_ms;
                log += fmt::format("CheckAudioData: find latency measurement signal in handle={}:{}, "
                                   "Time={:02}:{:02}:{:02}.{:03}+0.00\n",
                                   handle, stage, ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
            }
        }
    }
    const std::string path = TempPath("many_handles.log");
    std::ofstream(path) << log;
    const ToolRun run = RunAdmtool({"analyze", "--follow", "--json"}, path);
    std::remove(path.c_str());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::vector<nlohmann::json> lines;
    for (size_t at = 0, end = 0; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(nlohmann::json::parse(run.out.substr(at, end - at), nullptr, false));
    }
    ASSERT_EQ(lines.size(), size_t{2 * kHandles + 1});
    EXPECT_EQ(lines.front()["from"], "handle=1:render");
    EXPECT_EQ(lines.back()["streams"].size(), 64u);
    EXPECT_EQ(lines.back()["streams"][0]["handle"], kHandles - 63);
    EXPECT_NE(run.err.find("the report covers the 64 io handles heard from last; 6 others were dropped"),
              std::string::npos)
        << run.err;
}

} // namespace
} // namespace admtool_test
