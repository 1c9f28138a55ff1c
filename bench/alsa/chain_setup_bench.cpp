// How the time alsa-lib takes to open and set up a chain of admprobe PCMs,
// one behind another, grows with the chain: each round sets up a chain of N
// probes and, as the same-run baseline, a chain of one, and x_one is the
// median of the rounds' ratios; per_pcm is its (N-1)th root. The same for a
// chain of alsa-lib's own plug PCMs, for comparison.
#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ConfigDeleter {
    void operator()(snd_config_t *config) const { snd_config_delete(config); }
};
using Config = std::unique_ptr<snd_config_t, ConfigDeleter>;

// pcm.c1 to pcm.cN of `type`, each the slave of the one before, the last
// into null.
Config ChainConfig(const char *type, int pcms)
{
    std::string text = "pcm_type.admprobe { lib \"" ADMPROBE_MODULE "\" }\npcm.sink { type null }\n";
    for (int i = 1; i <= pcms; ++i) {
        const std::string slave = i == pcms ? "sink" : "c" + std::to_string(i + 1);
        text += "pcm.c" + std::to_string(i) + " { type " + type + " slave.pcm \"" + slave + "\" }\n";
    }
    snd_config_t *config = nullptr;
    snd_input_t *input = nullptr;
    if (snd_config_top(&config) < 0) {
        return nullptr;
    }
    Config owned(config);
    if (snd_input_buffer_open(&input, text.data(), static_cast<ssize_t>(text.size())) < 0) {
        return nullptr;
    }
    const int err = snd_config_load(config, input);
    snd_input_close(input);
    return err < 0 ? nullptr : std::move(owned);
}

// Opens c1 of `config`, sets up 16-bit stereo at 48 kHz and closes it: the
// seconds it took, or a negative number when a step failed.
double SetUpSeconds(snd_config_t *config)
{
    const auto start = std::chrono::steady_clock::now();
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open_lconf(&pcm, "c1", SND_PCM_STREAM_PLAYBACK, 0, config) < 0) {
        return -1.0;
    }
    snd_pcm_hw_params_t *hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(pcm, hw);
    if (err >= 0) err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (err >= 0) err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
    if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm, hw, 2);
    if (err >= 0) err = snd_pcm_hw_params_set_rate(pcm, hw, 48000, 0);
    if (err >= 0) err = snd_pcm_hw_params(pcm, hw);
    snd_pcm_close(pcm);
    if (err < 0) {
        return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Measurement is off here, which each probe says: nothing of it is wanted.
void Silent(const char *, int, const char *, int, const char *, ...) {}

void ChainSetUp(benchmark::State &state, const char *type)
{
    snd_lib_error_set_handler(Silent);
    const int pcms = static_cast<int>(state.range(0));
    const Config chain = ChainConfig(type, pcms);
    const Config one = ChainConfig(type, 1);
    if (chain == nullptr || one == nullptr) {
        state.SkipWithError("configuration does not parse");
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state) {
        const double baseline_s = SetUpSeconds(one.get());
        const double chain_s = SetUpSeconds(chain.get());
        if (baseline_s <= 0.0 || chain_s < 0.0) {
            state.SkipWithError("the chain does not set up");
            return;
        }
        state.SetIterationTime(chain_s);
        ratios.push_back(chain_s / baseline_s);
    }
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    const double median = ratios[ratios.size() / 2];
    state.counters["x_one"] = median;
    state.counters["per_pcm"] = pcms > 1 ? std::pow(median, 1.0 / (pcms - 1)) : 1.0;
    snd_lib_error_set_handler(nullptr);
}

void BM_ProbeChainSetUp(benchmark::State &state) { ChainSetUp(state, "admprobe"); }
void BM_PlugChainSetUp(benchmark::State &state) { ChainSetUp(state, "plug"); }

// 16 probes: the longest chain the probe opens.
BENCHMARK(BM_ProbeChainSetUp)->Arg(1)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlugChainSetUp)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
