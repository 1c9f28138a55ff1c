#!/usr/bin/env python3
"""Plots an adm_bench JSON file with gnuplot: steady-state cost against
frames per buffer (16-bit, quiet, with the floor), when the file holds it,
and thread scaling; with a second file, the thread scaling it holds as
"before".

Usage: plot_results.py RESULTS.json OUT.png [BEFORE.json]
"""
import os
import subprocess
import sys
import tempfile

from bench_results import load_medians, scaling

CHANNELS = (1, 2, 8)
FRAMES = (240, 480, 960, 3840)
VARIANTS = ("ADMDetect", "ADMDetectOneSetUp", "AnalysisOnly")
THREADS = (1, 2, 4, 8, 16)


def write_rows(path, rows):
    with open(path, "w", encoding="utf-8") as out:
        for cells in rows:
            out.write(" ".join(cells) + "\n")


def cost_rows(runs):
    """One row per frame count: ns/call and floor ns for each channel count."""
    for frames in FRAMES:
        cells = [str(frames)]
        for ch in CHANNELS:
            r = runs.get(f"SteadyState/fmt1_s16/{ch}ch/{frames}frames/quiet")
            cells += [f"{r['ns_per_call']:.2f}", f"{r['baseline_ns']:.2f}"] if r else ["NaN", "NaN"]
        yield cells


def scaling_rows(runs):
    """One row per thread count: throughput over one thread for each variant."""
    for threads in THREADS:
        cells = [str(threads)]
        for variant in VARIANTS:
            x = scaling(runs, f"ThreadScaling/{variant}/real_time/threads:{threads}")
            cells.append(f"{x:.3f}" if x else "NaN")
        yield cells


def gnuplot_script(cost, scaling, before, png, cpus):
    """`cost` is None when the run measured no steady state: then only the scaling is plotted."""
    cost_lines = []
    for i, ch in enumerate(CHANNELS if cost else ()):
        col = 2 + 2 * i
        cost_lines.append(f"'{cost}' using 1:{col} with linespoints lw 2 lc {i + 1} pt 7 title 'ADMDetect, {ch} ch'")
        cost_lines.append(f"'{cost}' using 1:{col + 1} with lines dt 2 lw 2 lc {i + 1} title 'floor, {ch} ch'")
    scaling_lines = ["x with lines dt 2 lw 1.5 lc rgb 'gray50' title 'ideal'"]
    for i, variant in enumerate(VARIANTS):
        scaling_lines.append(f"'{scaling}' using 1:{i + 2} with linespoints lw 2 lc {i + 1} pt 7 title '{variant}'")
    if before:
        for i, variant in enumerate(VARIANTS):
            scaling_lines.append(f"'{before}' using 1:{i + 2} with linespoints dt 2 lw 1.5 lc {i + 1} pt 6 "
                                 f"title '{variant}, before'")
    cost_panel = f"""
set title 'Steady state, 16-bit quiet buffers, one detector'
set xlabel 'frames per buffer'
set ylabel 'ns per call'
set logscale xy
set xrange [200:4600]
set xtics ({', '.join(str(f) for f in FRAMES)})
set key top left
plot {', '.join(cost_lines)}
unset logscale
""" if cost else ""
    return f"""
set terminal pngcairo size {1400 if cost else 760},560 font ',10'
set output '{png}'
set multiplot layout 1,{2 if cost else 1}
set grid
{cost_panel}
set title 'Threads, each on its own pair ({cpus} CPUs)'
set xlabel 'threads'
set ylabel 'throughput / one thread of the same variant'
set xtics ({', '.join(str(t) for t in THREADS)})
set xrange [0:17]
set yrange [0:17]
set key top left
plot {', '.join(scaling_lines)}
unset multiplot
"""


def main(results, png, before_results=None):
    context, runs = load_medians(results)
    with tempfile.TemporaryDirectory() as tmp:
        cost = None
        if any(name.startswith("SteadyState/") for name in runs):
            cost = os.path.join(tmp, "cost.dat")
            write_rows(cost, cost_rows(runs))
        scaling = os.path.join(tmp, "scaling.dat")
        write_rows(scaling, scaling_rows(runs))
        before = None
        if before_results:
            before = os.path.join(tmp, "before.dat")
            write_rows(before, scaling_rows(load_medians(before_results)[1]))
        subprocess.run(["gnuplot"], input=gnuplot_script(cost, scaling, before, png, context["num_cpus"]), text=True,
                       check=True)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(*sys.argv[1:])
