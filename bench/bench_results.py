"""Reads a Google Benchmark JSON file written by adm_bench: the median of
each benchmark's repetitions (or its single run), by name."""
import json


def load_medians(path):
    """Returns (context, {run name: benchmark record}) from `path`."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    runs = {}
    singles = {}
    for record in data["benchmarks"]:
        name = record["run_name"]
        if record.get("run_type") == "aggregate":
            if record.get("aggregate_name") == "median":
                runs[name] = record
        else:
            singles[name] = record
    for name, record in singles.items():
        runs.setdefault(name, record)
    return data["context"], runs
