// A real-time test: real programs (players, recorders, sound servers) in a
// folder of the test's own, measuring with measurement switched on through
// a property file of the folder's, read back with admtool.
#ifndef VEMO_TESTS_REALTIME_TEST_H
#define VEMO_TESTS_REALTIME_TEST_H

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bounded_process.h"

namespace vemo_test {

class RealtimeTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::string Path(const std::string &name) const { return workDir_ + "/" + name; }
    // What a measured program needs: measurement switched on, its log in
    // `logName`, and the sanitizers' runtimes where the build has them.
    std::vector<std::string> MeasurementEnvironment(const std::string &logName) const;

    // admtool signal: `bursts` clicks `periodMs` apart in `format`.
    void MakeSignal(const std::string &file, const std::string &format, int bursts, int periodMs,
                    const std::vector<std::string> &extraArguments = {}) const;
    // admtool analyze --json of the logs, from `ref` (default: the earliest stage).
    nlohmann::json Analyze(const std::vector<std::string> &logs, const std::string &ref = "") const;

    std::string workDir_;

private:
    mutable int analyses_ = 0;
};

// `a` and then `b`: environments put together.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string> &b);

// The pair `from` -> `to` of an analysis; null when there is none.
const nlohmann::json *FindPair(const nlohmann::json &analysis, const std::string &from, const std::string &to);

// Every one of `bursts` seen at both stages, the median within
// `medianToleranceMs` of `expectedMs` and every burst within
// `burstToleranceMs`.
void ExpectDelay(const nlohmann::json &analysis, const std::string &from, const std::string &to, int bursts,
                 double expectedMs, double medianToleranceMs, double burstToleranceMs);

} // namespace vemo_test

#endif
