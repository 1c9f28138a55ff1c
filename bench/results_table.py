#!/usr/bin/env python3
"""Prints the Markdown tables of bench/README.md from an adm_bench JSON file.

Usage: results_table.py RESULTS.json
"""
import sys

from bench_results import load_runs, scaling, scaling_repetitions


def row(*cells):
    return "| " + " | ".join(str(c) for c in cells) + " |"


def ns(value):
    return f"{value:.1f}"


def ratio(value):
    return f"{value:.2f}"


def steady_state(runs):
    lines = [row("format", "channels", "frames", "content", "bytes", "ns/call", "floor ns", "x floor", "flat floor ns",
                 "x flat floor", "allocs/call"),
             row(*["---"] * 11)]
    for name, r in runs.items():
        if not name.startswith("SteadyState/"):
            continue
        _, fmt, ch, frames, content = name.split("/")
        lines.append(row(fmt, ch.rstrip("ch"), frames.replace("frames", ""), content, r.get("label", ""),
                         ns(r["ns_per_call"]), ns(r["baseline_ns"]), ratio(r["x_baseline"]),
                         ns(r["flat_floor_ns"]), ratio(r["x_flat_floor"]), f"{r['allocs_per_call']:.0f}"))
    return lines


def against_floors(runs, repetitions):
    """The 16-bit stereo 480-frame calls against both floors, with the spread over the repetitions."""
    lines = [row("content", "ns/call", "flat floor ns", "x flat floor", "x flat floor, repetitions",
                 "per-frame floor ns", "x floor", "x floor, repetitions"),
             row(*["---"] * 8)]
    for content in ("quiet", "burst"):
        name = f"SteadyState/fmt1_s16/2ch/480frames/{content}"
        r = runs.get(name)
        if r is None:
            continue
        lines.append(row(content, ns(r["ns_per_call"]), ns(r["flat_floor_ns"]), ratio(r["x_flat_floor"]),
                         spread(repetitions, name, "x_flat_floor", 2), ns(r["baseline_ns"]), ratio(r["x_baseline"]),
                         spread(repetitions, name, "x_baseline", 2)))
    return lines


def simple(runs, prefix, columns):
    lines = [row("benchmark", *[c[0] for c in columns]), row(*["---"] * (len(columns) + 1))]
    for name, r in runs.items():
        if name.startswith(prefix):
            lines.append(row(name, *[c[1](r) for c in columns]))
    return lines


def spread(repetitions, name, counter, digits):
    """Lowest to highest of `counter` over the run's repetitions, or "" for a single run."""
    values = [r[counter] for r in repetitions.get(name, []) if counter in r]
    return f"{min(values):.{digits}f} to {max(values):.{digits}f}" if len(values) > 1 else ""


def threads(runs, repetitions):
    """Throughput over one thread of the same variant, and that over AnalysisOnly's at the same thread count
    (the machine's own bound, since AnalysisOnly shares nothing)."""
    lines = [row("variant", "threads", "calls/s (total)", "ns/call (per thread)", "x one thread",
                 "x one thread, repetitions", "of AnalysisOnly's"),
             row(*["---"] * 7)]
    for name in sorted((n for n in runs if n.startswith("ThreadScaling/")),
                       key=lambda n: (n.split("/")[1], int(n.split(":")[-1]))):
        r = runs[name]
        parts = name.split("/")
        x = scaling(runs, name)
        bound = scaling(runs, name.replace(f"/{parts[1]}/", "/AnalysisOnly/"))
        each = sorted(scaling_repetitions(runs, repetitions, name))
        lines.append(row(parts[1], parts[-1].split(":")[1], f"{r['items_per_second'] / 1e6:.2f} M",
                         ns(r["ns_per_call"]), ratio(x) if x else "",
                         f"{each[0]:.2f} to {each[-1]:.2f}" if len(each) > 1 else "",
                         ratio(x / bound) if x and bound else ""))
    return lines


def latency(runs, repetitions, prefix, columns):
    """One row per run: the percentiles, in microseconds, of each of `columns`, the p50 and p99.9 with
    their spread over the repetitions."""
    quantiles = (("p50", "p50 us"), ("p50", "p50 us, repetitions"), ("p999", "p99.9 us"),
                 ("p999", "p99.9 us, repetitions"), ("max", "max us"))
    lines = [row("benchmark", *[f"{c} {title}" for c in columns for _, title in quantiles]),
             row(*["---"] * (len(quantiles) * len(columns) + 1))]
    for name, r in runs.items():
        if not name.startswith(prefix):
            continue
        cells = []
        for c in columns:
            for q, title in quantiles:
                counter = f"{c}_{q}_us"
                cells.append(spread(repetitions, name, counter, 2) if "repetitions" in title
                             else f"{r[counter]:.2f}")
        lines.append(row(name, *cells))
    return lines


def first_calls(runs, repetitions):
    """One row per thread count: the slowest first call of a round (median of the repetitions, their
    spread, the worst round of all), the median one, the slowest steady call of the same threads released
    the same way and the first over it, and the most allocations per open of any repetition."""
    lines = [row("threads", "slowest first call ms", "slowest, repetitions", "worst round ms", "median first call us",
                 "slowest steady call us", "slowest first x slowest steady", "aligned allocs/open (most)",
                 "allocs/open (most)"),
             row(*["---"] * 9)]
    for name in sorted((n for n in runs if n.startswith("ConcurrentFirstCalls/")),
                       key=lambda n: int(n.split("threads:")[1].split("/")[0])):
        r = runs[name]
        each = repetitions.get(name, []) or [r]
        lines.append(row(name.split("threads:")[1].split("/")[0], f"{r['first_max_us'] / 1000:.3f}",
                         " to ".join(f"{v / 1000:.3f}" for v in (min(x["first_max_us"] for x in each),
                                                                   max(x["first_max_us"] for x in each))),
                         f"{max(x['first_max_worst_us'] for x in each) / 1000:.3f}", f"{r['first_p50_us']:.1f}",
                         f"{r['steady_max_us']:.1f}", f"{r['first_max_x_steady_max']:.0f}",
                         f"{max(x['aligned_allocs_per_open'] for x in each):.2f}",
                         f"{max(x['allocs_per_open'] for x in each):.2f}"))
    return lines


def main(path):
    context, runs, repetitions = load_runs(path)
    print(f"Run {context['date']} on {context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz, "
          f"load average {', '.join(f'{x:.1f}' for x in context.get('load_avg', []))}.\n")
    against_floor = [("ns/call", lambda r: ns(r["ns_per_call"])), ("baseline ns", lambda r: ns(r["baseline_ns"])),
                     ("x baseline", lambda r: ratio(r["x_baseline"]))]
    sections = [
        ("16-bit stereo 480 frames against both floors", against_floors(runs, repetitions)),
        ("Steady state, one detector (floors: memcpy + one min/max pass per frame, or over all samples)",
         steady_state(runs)),
        ("Host bytes 16 bytes behind the working buffer modulo 4 KiB", simple(runs, "SteadyState4KAliased/",
                                                                               against_floor)),
        ("Where the time goes, 16-bit stereo 480 frames", simple(runs, "CostBreakdown/", against_floor)),
        ("Lookup, one active pair among N (baseline: 1 detector)", simple(runs, "Lookup/", against_floor + [
            ("allocs/call", lambda r: f"{r['allocs_per_call']:.0f}")])),
        ("Allocations by tag length", simple(runs, "Allocations/", [
            ("tag bytes", lambda r: f"{r['tag_bytes']:.0f}"), ("allocs/call", lambda r: f"{r['allocs_per_call']:.0f}"),
            ("ns/call", lambda r: ns(r["ns_per_call"])), ("x floor", lambda r: ratio(r["x_baseline"]))])),
        ("Disabled (baseline: empty function in another shared object)", simple(runs, "Disabled", against_floor + [
            ("ns above empty", lambda r: f"{r['ns_above_empty']:.2f}")])),
        ("Threads, each on its own pair", threads(runs, repetitions)),
        ("One Open and one Erase, with and without 8 steady readers",
         latency(runs, repetitions, "WriterLatency/", ("open", "erase"))),
        ("A steady call among 1,000 detectors, with and without a thread opening and erasing",
         latency(runs, repetitions, "ReaderLatency/", ("call",))),
        ("First calls at once, each thread opening a pair of its own", first_calls(runs, repetitions)),
    ]
    for title, lines in sections:
        print(f"### {title}\n")
        print("\n".join(lines))
        print()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
