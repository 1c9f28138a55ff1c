/*
 * Turns the report's reference pairs into a DOT graph, one cluster per stream with its stages
 * chained left to right, and writes it to a file. WriteStageDiagram first makes sure there is a
 * pair to draw, then has StageDiagramDot build the whole text in memory. Inside ReplaceFile's
 * callback that text either goes to dot's input or is written as it stands.
 */
#include "output/stage_diagram.h"

#include <algorithm>

#include <fmt/format.h>

#include "output/child_process.h"
#include "output/json_text.h"
#include "output/number_text.h"
#include "output/replaced_file.h"

namespace admtool {
namespace {

// A DOT string's content: stray bytes spelled out as in JSON, then quotes
// and backslashes escaped.
std::string DotText(const std::string &text)
{
    std::string out;
    for (const char c : JsonSafeText(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string Extension(const std::string &path)
{
    // Only a dot after the last slash counts: "out/a.svg" gives "svg", while "run.1/stages" gives
    // an empty string.
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : path.substr(dot + 1);
}

// Borrows its pair from the report, so the report must outlive the chain.
struct ChainStage {
    std::string name;
    const PairResult *pair = nullptr;  // from the reference; nullptr for the reference itself
};

std::string NodeLabel(const ChainStage &stage)
{
    if (stage.pair == nullptr) {
        // The "\\n" joins after DotText has run: escaped with the name, it would no longer be
        // DOT's line break.
        return DotText(stage.name) + "\\nreference";
    }
    const DelayStats &stats = stage.pair->stats;
    if (stats.count == 0) {
        return DotText(stage.name) + "\\nno detection";
    }
    return fmt::format("{}\\nmedian {} ms\\np95 {} ms ({})", DotText(stage.name), MsText(stats.median_ms),
                       MsText(stats.p95_ms), CountText(stats.count, "burst"));
}

// Delays count from the reference, which therefore stands at 0; ask Measured first, as a pair
// without bursts has no meaningful median.
double MedianMs(const ChainStage &stage) { return stage.pair == nullptr ? 0.0 : stage.pair->stats.median_ms; }
bool Measured(const ChainStage &stage) { return stage.pair == nullptr || stage.pair->stats.count > 0; }

} // namespace

std::string StageDiagramDot(const AnalysisReport &report)
{
    std::string dot = "digraph stages {\n"
                      "  rankdir=LR;\n"
                      "  graph [fontname=\"sans\"];\n"
                      "  node [shape=box, style=rounded, fontname=\"sans\"];\n"
                      "  edge [fontname=\"sans\"];\n";
    size_t stream_index = 0;
    // No step here: either the skip or the inner loop moves p, and the latter takes at least
    // `first` itself.
    for (size_t p = 0; p < report.pairs.size();) {
        if (!report.pairs[p].from_reference) {
            ++p;
            continue;
        }
        // The reference pairs of one stream stand together, earliest stage first.
        const PairResult &first = report.pairs[p];
        std::vector<ChainStage> chain{{first.from.stage, nullptr}};
        for (; p < report.pairs.size() && report.pairs[p].from_reference && report.pairs[p].from == first.from; ++p) {
            chain.push_back({report.pairs[p].to.stage, &report.pairs[p]});
        }
        dot += fmt::format("  subgraph cluster_{} {{\n    label=\"handle {}\";\n", stream_index, first.from.handle);
        for (size_t s = 0; s < chain.size(); ++s) {
            dot += fmt::format("    s{}_{} [label=\"{}\"];\n", stream_index, s, NodeLabel(chain[s]));
        }
        for (size_t s = 1; s < chain.size(); ++s) {
            // Subtracts neighbours' medians: stages at 0, 12.5 and 20 ms give arrows "+12.500 ms"
            // and "+7.500 ms". An unmeasured stage turns the arrows on both its sides into "n/a".
            const std::string label =
                Measured(chain[s - 1]) && Measured(chain[s])
                    ? fmt::format("{:+.3f} ms", Rounded(MedianMs(chain[s]) - MedianMs(chain[s - 1]), 3))
                    : std::string("n/a");
            dot += fmt::format("    s{}_{} -> s{}_{} [label=\"{}\"];\n", stream_index, s - 1, stream_index, s, label);
        }
        dot += "  }\n";
        ++stream_index;
    }
    return dot + "}\n";
}

Status WriteStageDiagram(const AnalysisReport &report, const std::string &path)
{
    // Checked before ReplaceFile, so a report with nothing to draw leaves an existing file alone.
    if (std::none_of(report.pairs.begin(), report.pairs.end(), [](const PairResult &p) { return p.from_reference; })) {
        return InputError("no stream has two stages to draw");
    }
    const std::string dot = StageDiagramDot(report);
    const std::string extension = Extension(path);
    return ReplaceFile(path, [&](const std::string &temporary) {
        // The format comes from the final path and is passed as -T, since dot only sees the
        // temporary name.
        if (extension == "svg" || extension == "png") {
            return RunProgram({"dot", "-T" + extension, "-o", temporary}, dot, "graphviz");
        }
        return WriteTextFile(temporary, dot);
    });
}

} // namespace admtool
