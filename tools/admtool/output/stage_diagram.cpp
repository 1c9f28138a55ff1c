#include "output/stage_diagram.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "output/child_process.h"
#include "output/file_extension.h"
#include "output/json_text.h"
#include "output/number_text.h"
#include "output/replaced_file.h"
#include "output/write_all.h"

namespace admtool {
namespace {

// A DOT string's content: stray and control bytes spelled out as the table
// shows them (dot takes no NUL and only UTF-8), then quotes and backslashes escaped.
std::string DotText(const std::string &text)
{
    std::string out;
    for (const char c : ShownText(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

struct ChainStage {
    std::string name;
    const PairResult *pair = nullptr;  // from the reference; nullptr for the reference itself
};

std::string NodeLabel(const ChainStage &stage)
{
    if (stage.pair == nullptr) {
        return DotText(stage.name) + "\\nreference";
    }
    const DelayStats &stats = stage.pair->stats;
    if (stats.count == 0) {
        return DotText(stage.name) + "\\nno detection";
    }
    return fmt::format("{}\\nmedian {} ms\\np95 {} ms ({})", DotText(stage.name), MsText(stats.median_ms),
                       MsText(stats.p95_ms), CountText(stats.count, "burst"));
}

double MedianMs(const ChainStage &stage) { return stage.pair == nullptr ? 0.0 : stage.pair->stats.median_ms; }
bool Measured(const ChainStage &stage) { return stage.pair == nullptr || stage.pair->stats.count > 0; }

struct Chain {
    int32_t handle = 0;
    std::vector<ChainStage> stages;  // the reference, then the others earliest first
};

std::vector<Chain> ChainsOf(const AnalysisReport &report)
{
    std::vector<Chain> chains;
    for (size_t p = 0; p < report.pairs.size();) {
        if (!report.pairs[p].from_reference) {
            ++p;
            continue;
        }
        // The reference pairs of one stream stand together, earliest stage first.
        const PairResult &first = report.pairs[p];
        Chain chain{first.from.handle, {{first.from.stage, nullptr}}};
        for (; p < report.pairs.size() && report.pairs[p].from_reference && report.pairs[p].from == first.from; ++p) {
            chain.stages.push_back({report.pairs[p].to.stage, &report.pairs[p]});
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

} // namespace

std::string StageDiagramDot(const AnalysisReport &report)
{
    std::string dot = "digraph stages {\n"
                      "  rankdir=LR;\n"
                      "  graph [fontname=\"sans\"];\n"
                      "  node [shape=box, style=rounded, fontname=\"sans\"];\n"
                      "  edge [fontname=\"sans\"];\n";
    const std::vector<Chain> chains = ChainsOf(report);
    for (size_t c = 0; c < chains.size() && c < kDiagramStreams; ++c) {
        const std::vector<ChainStage> &chain = chains[c].stages;
        const size_t drawn = std::min(chain.size(), kDiagramStages);
        dot += fmt::format("  subgraph cluster_{} {{\n    label=\"handle {}\";\n", c, chains[c].handle);
        for (size_t s = 0; s < drawn; ++s) {
            dot += fmt::format("    s{}_{} [label=\"{}\"];\n", c, s, NodeLabel(chain[s]));
        }
        for (size_t s = 1; s < drawn; ++s) {
            const std::string label =
                Measured(chain[s - 1]) && Measured(chain[s])
                    ? fmt::format("{:+.3f} ms", Rounded(MedianMs(chain[s]) - MedianMs(chain[s - 1]), 3))
                    : std::string("n/a");
            dot += fmt::format("    s{}_{} -> s{}_{} [label=\"{}\"];\n", c, s - 1, c, s, label);
        }
        if (drawn < chain.size()) {
            dot += fmt::format("    s{}_more [label=\"{}, not drawn\", style=dashed];\n    s{}_{} -> s{}_more;\n", c,
                               CountText(chain.size() - drawn, "more stage"), c, drawn - 1, c);
        }
        dot += "  }\n";
    }
    if (chains.size() > kDiagramStreams) {
        dot += fmt::format("  label=\"{}, not drawn\";\n", CountText(chains.size() - kDiagramStreams, "more io handle"));
    }
    return dot + "}\n";
}

std::string DiagramLeftOut(const AnalysisReport &report)
{
    const std::vector<Chain> chains = ChainsOf(report);
    std::vector<std::string> parts;
    if (chains.size() > kDiagramStreams) {
        parts.push_back(fmt::format("drew {} of {} io handles", kDiagramStreams, chains.size()));
    }
    for (size_t c = 0; c < chains.size() && c < kDiagramStreams; ++c) {
        if (chains[c].stages.size() > kDiagramStages) {
            parts.push_back(
                fmt::format("handle {}: {} of {} stages", chains[c].handle, kDiagramStages, chains[c].stages.size()));
        }
    }
    return fmt::format("{}", fmt::join(parts, "; "));
}

Status WriteStageDiagram(const AnalysisReport &report, const std::string &path)
{
    if (std::none_of(report.pairs.begin(), report.pairs.end(), [](const PairResult &p) { return p.from_reference; })) {
        return InputError("no stream has two stages to draw");
    }
    const std::string dot = StageDiagramDot(report);
    const std::string extension = LowerCaseExtension(path);
    if (extension != "svg" && extension != "png") {
        return ReplaceFileWithText(path, dot);
    }
    return ReplaceFile(path, [&](int fd) { return RunProgram({"dot", "-T" + extension}, dot, "graphviz", fd); });
}

} // namespace admtool
