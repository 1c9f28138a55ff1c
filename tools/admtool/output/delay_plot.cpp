#include "output/delay_plot.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>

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

std::string Script(const std::vector<PairResult> &pairs, const std::string &output, const std::string &path)
{
    double start_ms = std::numeric_limits<double>::infinity();
    for (const auto &pair : pairs) {
        if (!pair.times_ms.empty()) {
            start_ms = std::min(start_ms, pair.times_ms.front());
        }
    }
    std::string script = EndsWith(path, ".svg") ? "set terminal svg size 960,540 dynamic font 'sans,12' background '#ffffff'\n"
                                                : "set terminal pngcairo size 960,540 font 'sans,11'\n";
    script += "set output " + Quoted(output) + "\n";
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

// Runs gnuplot to draw into `output`, an existing file; `path` picks the terminal.
bool Draw(const std::vector<PairResult> &pairs, const std::string &output, const std::string &path,
          std::string &error)
{
    // A gnuplot that dies early must fail the write, not kill admtool.
    const auto previous_sigpipe = std::signal(SIGPIPE, SIG_IGN);
    // Its messages and anything it would draw to its standard output stay
    // out of admtool's: the results there, and one line of error here.
    // A constant command: the shell only finds gnuplot on PATH and redirects.
    std::FILE *gnuplot = popen("gnuplot >/dev/null 2>&1", "w");  // NOLINT(cert-env33-c)
    if (gnuplot == nullptr) {
        (void)std::signal(SIGPIPE, previous_sigpipe);
        error = "cannot start gnuplot";
        return false;
    }
    const std::string script = Script(pairs, output, path);
    const bool written = std::fwrite(script.data(), 1, script.size(), gnuplot) == script.size();
    const int status = pclose(gnuplot);
    (void)std::signal(SIGPIPE, previous_sigpipe);
    if (!written || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "gnuplot not found (Debian package gnuplot-nox)"
                                                                 : "gnuplot failed to write " + path;
        return false;
    }
    return true;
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
    // Drawn beside the target and renamed into place: a plot that cannot be
    // written fails here, before gnuplot, which would draw to its standard
    // output instead; and no half-written file ever stands at `path`.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = fmt::format("cannot create a file beside {}: {}", path, std::generic_category().message(errno));
        return false;
    }
    // mkstemp's 0600 would make the plot private; a plot is shared like any output.
    const bool readable = fchmod(fd, 0644) == 0;
    const std::string chmod_error = readable ? std::string() : std::generic_category().message(errno);
    close(fd);
    bool drawn = readable && Draw(pairs, temporary, path, error);
    struct stat written {};
    if (drawn && (stat(temporary.c_str(), &written) != 0 || written.st_size == 0)) {
        error = "gnuplot wrote nothing to " + path;
        drawn = false;
    }
    if (!readable) {
        error = fmt::format("cannot set the permissions of a file beside {}: {}", path, chmod_error);
    }
    if (drawn && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = fmt::format("cannot rename the plot to {}: {}", path, std::generic_category().message(errno));
        (void)std::remove(temporary.c_str());  // the error above is the one to report
        return false;
    }
    if (!drawn) {
        (void)std::remove(temporary.c_str());
    }
    return drawn;
}

} // namespace admtool
