"""Reads a Google Benchmark JSON file written by adm_bench: the median of
each benchmark's repetitions (or its single run), by name, and the
repetitions themselves, for their spread."""
import json


def load_runs(path):
    """Returns (context, {run name: median record}, {run name: [repetition records]}) from `path`; the
    repetitions are empty when the file holds only aggregates."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    runs = {}
    repetitions = {}
    for record in data["benchmarks"]:
        name = record["run_name"]
        if record.get("run_type") == "aggregate":
            if record.get("aggregate_name") == "median":
                runs[name] = record
        else:
            repetitions.setdefault(name, []).append(record)
    for name, records in repetitions.items():
        runs.setdefault(name, records[-1])
    return data["context"], runs, repetitions


def load_medians(path):
    """Returns (context, {run name: benchmark record}) from `path`."""
    context, runs, _ = load_runs(path)
    return context, runs


def one_thread_name(name):
    """The one-thread run of a ThreadScaling run's variant."""
    return name.rsplit(":", 1)[0] + ":1"


def scaling(runs, name):
    """A ThreadScaling run's total throughput over the median one-thread throughput of its variant, or None."""
    one = runs.get(one_thread_name(name))
    r = runs.get(name)
    return r["items_per_second"] / one["items_per_second"] if r and one else None


def scaling_repetitions(runs, repetitions, name):
    """The same for each repetition of the run."""
    one = runs.get(one_thread_name(name))
    return [r["items_per_second"] / one["items_per_second"] for r in repetitions.get(name, [])] if one else []
