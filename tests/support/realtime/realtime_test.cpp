/*
 * Gives each test a fresh folder, has admtool write click signals and analyse logs there, and
 * checks the delays in the resulting JSON. SetUp must run first: it sets workDir_, from which the
 * other members build their paths, and writes the property file that MeasurementEnvironment hands
 * to programs. A test then usually goes from MakeSignal through its own programs to Analyze, whose
 * result ExpectDelay searches with FindPair.
 */
#include "realtime_test.h"

#include <algorithm>
#include <filesystem>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
// Without the header valgrind cannot be detected, and SetUp skips nothing.
#define RUNNING_ON_VALGRIND 0
#endif

namespace vemo_test {

void RealtimeTest::SetUp()
{
    // The programs run outside the memory checker, which would only slow
    // this process's waiting for them.
    if (RUNNING_ON_VALGRIND) {
        // The macro returns from SetUp, so workDir_ stays empty, and GoogleTest leaves the test
        // body out.
        GTEST_SKIP() << "the real-time programs are not run under valgrind";
    }
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized names hold slashes: "Rates/Chain.Delay/0" becomes the single folder
    // "Rates_Chain.Delay_0" instead of three nested ones.
    std::replace(name.begin(), name.end(), '/', '_');
    // Kept after the test, for a look at the logs of a failed run.
    workDir_ = std::string(REALTIME_WORK_DIR) + "/" + name;
    // Logs of an earlier run would otherwise be analysed as this run's.
    std::filesystem::remove_all(workDir_);
    std::filesystem::create_directories(workDir_);
    WriteFile(Path("adm.properties"), "audio.latencymeas.debug=1\n");
}

std::vector<std::string> RealtimeTest::MeasurementEnvironment(const std::string &logName) const
{
    std::vector<std::string> environment = {"ADM_PROPERTY_FILE=" + Path("adm.properties"),
                                            "ADM_LOG_FILE=" + Path(logName)};
    if (std::string(PROBE_PRELOAD).empty()) {
        return environment;
    }
    // abort_on_error makes a sanitizer's finding end the program by a signal, which Wait() reports
    // as -1.
    return Joined(environment, {"LD_PRELOAD=" PROBE_PRELOAD, "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
}

void RealtimeTest::MakeSignal(const std::string &file, const std::string &format, int bursts, int periodMs,
                              const std::vector<std::string> &extraArguments) const
{
    // A failed ASSERT leaves this function alone; the calling test goes on unless it checks
    // HasFatalFailure().
    ASSERT_EQ(RunToEnd({Joined({ADMTOOL_PROGRAM, "signal", Path(file), "--format", format, "--bursts",
                                std::to_string(bursts), "--period", std::to_string(periodMs)},
                               extraArguments),
                        {},
                        Path(file + ".txt"),
                        "",
                        30}),
              0)
        << ReadFile(Path(file + ".txt"));
}

nlohmann::json RealtimeTest::Analyze(const std::vector<std::string> &logs, const std::string &ref) const
{
    std::vector<std::string> argv = {ADMTOOL_PROGRAM, "analyze", "--json"};
    if (!ref.empty()) {
        argv.insert(argv.end(), {"--ref", ref});
    }
    for (const auto &log : logs) {
        argv.push_back(Path(log));
    }
    // Numbered from 1, so a second analysis in the same test keeps the first one's files.
    const std::string output = Path("analysis" + std::to_string(++analyses_));
    const int status = RunToEnd({argv, {}, output + ".json", output + ".err", 30});
    EXPECT_EQ(status, 0) << ReadFile(output + ".err");
    // With exceptions off, bad JSON gives a discarded value, for which FindPair returns null.
    const auto analysis = nlohmann::json::parse(ReadFile(output + ".json"), nullptr, false);
    EXPECT_FALSE(analysis.is_discarded()) << ReadFile(output + ".err");
    return analysis;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The result points into `analysis`, which must outlive it; the first matching pair wins.
const nlohmann::json *FindPair(const nlohmann::json &analysis, const std::string &from, const std::string &to)
{
    if (!analysis.is_object() || !analysis.contains("pairs")) {
        return nullptr;
    }
    for (const auto &pair : analysis["pairs"]) {
        if (pair.value("from", "") == from && pair.value("to", "") == to) {
            return &pair;
        }
    }
    return nullptr;
}

void ExpectDelay(const nlohmann::json &analysis, const std::string &from, const std::string &to, int bursts,
                 double expectedMs, double medianToleranceMs, double burstToleranceMs)
{
    const nlohmann::json *pair = FindPair(analysis, from, to);
    ASSERT_NE(pair, nullptr) << from << " -> " << to << " in " << analysis.dump();
    ASSERT_EQ((*pair)["count"], bursts) << pair->dump();
    EXPECT_EQ((*pair)["missing"], 0) << pair->dump();
    EXPECT_NEAR((*pair)["median_ms"].get<double>(), expectedMs, medianToleranceMs) << pair->dump();
    // Bounding both ends bounds every burst: 100 ms expected with a tolerance of 5 holds all of
    // them within 95 to 105.
    EXPECT_NEAR((*pair)["min_ms"].get<double>(), expectedMs, burstToleranceMs) << pair->dump();
    EXPECT_NEAR((*pair)["max_ms"].get<double>(), expectedMs, burstToleranceMs) << pair->dump();
}

} // namespace vemo_test
