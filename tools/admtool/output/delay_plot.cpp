#include "output/delay_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "output/child_process.h"
#include "output/file_extension.h"
#include "output/json_text.h"
#include "output/pair_columns.h"
#include "output/replaced_file.h"

namespace admtool {
namespace {

// gnuplot's single-quoted strings take everything literally but a doubled quote.
std::string Quoted(const std::string &text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return out + "'";
}

// A title from the log's names, shown as the table shows them. gnuplot's
// SVG escapes '<' and '&' but not '>', and "]]>" may not stand in XML text.
std::string Title(const std::string &text, bool svg)
{
    std::string shown = ShownText(text);
    for (size_t at = 0; svg && (at = shown.find("]]>", at)) != std::string::npos;) {
        shown.replace(at + 2, 1, "\\x3e");
    }
    return Quoted(shown);
}

// 1, 2 or 5 times a power of ten, at least 1 ms: the log resolves no finer,
// so finer tics would show noise as if it were signal.
double TicStepMs(double span_ms)
{
    // Aims for about eight tics. A span of 12 ms gives rough 1.5 and power 1, so 1 is too small
    // and 2 is returned.
    const double rough = std::max(1.0, span_ms / 8.0);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * power >= rough) {
            return m * power;
        }
    }
    // Reached when rough lies above five times the power: a span of 56 ms gives rough 7 and power
    // 1, hence a step of 10.
    return 10.0 * power;
}

bool HasDelays(const PairResult &pair) { return !pair.delays_ms.empty(); }

} // namespace

bool IsPlotPath(const std::string &path)
{
    const std::string extension = LowerCaseExtension(path);
    return extension == "svg" || extension == "png";
}

std::string DelayPlotScript(const AnalysisReport &report, bool svg)
{
    double start_ms = std::numeric_limits<double>::infinity();
    double low_ms = std::numeric_limits<double>::infinity();
    double high_ms = -std::numeric_limits<double>::infinity();
    for (const auto &pair : report.pairs) {
        if (HasDelays(pair)) {
            start_ms = std::min(start_ms, pair.times_ms.front());
            low_ms = std::min(low_ms, pair.stats.min_ms);
            high_ms = std::max(high_ms, pair.stats.max_ms);
        }
    }
    for (const auto &budget : report.budgets) {
        low_ms = std::min(low_ms, budget.budget.budget.limit_ms);
        high_ms = std::max(high_ms, budget.budget.budget.limit_ms);
    }
    // Whole ms with a margin: a constant delay is a flat line, not noise magnified.
    const double bottom_ms = std::floor(low_ms) - 1.0;
    const double top_ms = std::ceil(high_ms) + 1.0;

    std::string script = svg ? "set terminal svg size 960,540 dynamic font 'sans,12' background '#ffffff'\n"
                             : "set terminal pngcairo size 960,540 font 'sans,11'\n";
    script += "set title 'Delay per burst' noenhanced\n"
              "set xlabel 'time since first burst (s)'\n"
              "set ylabel 'delay (ms)'\n"
              "set grid\n"
              "set key outside top center horizontal noenhanced\n";
    script += fmt::format("set yrange [{}:{}]\nset ytics {}\n", bottom_ms, top_ms, TicStepMs(top_ms - bottom_ms));
    std::vector<std::string> plots;
    for (size_t p = 0; p < report.pairs.size(); ++p) {
        const PairResult &pair = report.pairs[p];
        if (!HasDelays(pair)) {
            continue;
        }
        script += fmt::format("$pair{} << EOD\n", p);
        for (size_t i = 0; i < pair.delays_ms.size(); ++i) {
            script += fmt::format("{:.6f} {:.3f}\n", (pair.times_ms[i] - start_ms) / 1000.0, pair.delays_ms[i]);
        }
        script += "EOD\n";
        const size_t colour = plots.size() / 2 + 1;
        // A delay holds from its burst to the next: steps, not slopes between bursts.
        plots.push_back(fmt::format("$pair{} using 1:2 with steps linecolor {} linewidth 1.5 title {}", p, colour,
                                    Title(pair.from.Text() + " -> " + pair.to.Text(), svg)));
        plots.push_back(fmt::format("$pair{} using 1:2 with points linecolor {} pointtype 7 pointsize 0.5 notitle", p,
                                    colour));
    }
    for (const auto &budget : report.budgets) {
        plots.push_back(fmt::format("{} with lines dashtype 2 linewidth 2 linecolor rgb '#c00000' title {}",
                                    budget.budget.budget.limit_ms,
                                    Title(fmt::format("budget {}->{} <= {} ms", BudgetFromText(budget),
                                                      BudgetToText(budget), budget.budget.budget.limit_ms),
                                          svg)));
    }
    script += "plot ";
    for (size_t i = 0; i < plots.size(); ++i) {
        script += (i > 0 ? ", \\\n     " : "") + plots[i];
    }
    return script + "\n";
}

Status WriteDelayPlot(const AnalysisReport &report, const std::string &path)
{
    if (std::none_of(report.pairs.begin(), report.pairs.end(), HasDelays)) {
        return InputError("no stage pair has a delay to plot");
    }
    // gnuplot draws onto its standard output, where no `set output` names it.
    return ReplaceFile(path, [&](int fd) {
        return RunProgram({"gnuplot"}, DelayPlotScript(report, LowerCaseExtension(path) == "svg"), "gnuplot-nox", fd);
    });
}

} // namespace admtool
