#include "output/delay_plot.h"

#include <sys/wait.h>

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

namespace admtool {
namespace {

bool EndsWith(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// gnuplot's single-quoted strings take everything literally but a doubled quote.
std::string Quoted(const std::string &text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return out + "'";
}

std::string Script(const std::vector<PairResult> &pairs, const std::string &path)
{
    double start_ms = std::numeric_limits<double>::infinity();
    for (const auto &pair : pairs) {
        if (!pair.times_ms.empty()) {
            start_ms = std::min(start_ms, pair.times_ms.front());
        }
    }
    std::string script = EndsWith(path, ".svg") ? "set terminal svg size 960,540 dynamic font 'sans,12' background '#ffffff'\n"
                                                : "set terminal pngcairo size 960,540 font 'sans,11'\n";
    script += "set output " + Quoted(path) + "\n";
    script += "set title 'Delay per burst' noenhanced\n"
              "set xlabel 'time since first burst (s)'\n"
              "set ylabel 'delay (ms)'\n"
              "set grid\n"
              "set key outside top center horizontal noenhanced\n";
    std::vector<std::string> plots;
    for (size_t p = 0; p < pairs.size(); ++p) {
        if (pairs[p].delays_ms.empty()) {
            continue;
        }
        script += fmt::format("$pair{} << EOD\n", p);
        for (size_t i = 0; i < pairs[p].delays_ms.size(); ++i) {
            script += fmt::format("{:.6f} {:.3f}\n", (pairs[p].times_ms[i] - start_ms) / 1000.0, pairs[p].delays_ms[i]);
        }
        script += "EOD\n";
        plots.push_back(fmt::format("$pair{} using 1:2 with linespoints pointtype 7 pointsize 0.6 title {}", p,
                                    Quoted(pairs[p].from.Text() + " -> " + pairs[p].to.Text())));
    }
    script += "plot ";
    for (size_t i = 0; i < plots.size(); ++i) {
        script += (i > 0 ? ", \\\n     " : "") + plots[i];
    }
    return script + "\n";
}

} // namespace

bool IsPlotPath(const std::string &path) { return EndsWith(path, ".svg") || EndsWith(path, ".png"); }

bool WriteDelayPlot(const std::vector<PairResult> &pairs, const std::string &path, std::string &error)
{
    const bool any = std::any_of(pairs.begin(), pairs.end(), [](const PairResult &p) { return !p.delays_ms.empty(); });
    if (!any) {
        error = "no stage pair has a delay to plot";
        return false;
    }
    // A gnuplot that dies early must fail the write, not kill admtool.
    const auto previous_sigpipe = std::signal(SIGPIPE, SIG_IGN);
    std::FILE *gnuplot = popen("gnuplot", "w");
    if (gnuplot == nullptr) {
        std::signal(SIGPIPE, previous_sigpipe);
        error = "cannot start gnuplot";
        return false;
    }
    const std::string script = Script(pairs, path);
    const bool written = std::fwrite(script.data(), 1, script.size(), gnuplot) == script.size();
    const int status = pclose(gnuplot);
    std::signal(SIGPIPE, previous_sigpipe);
    if (!written || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "gnuplot not found (Debian package gnuplot-nox)"
                                                                 : "gnuplot failed to write " + path;
        return false;
    }
    return true;
}

} // namespace admtool
