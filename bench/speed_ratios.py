#!/usr/bin/env python3
"""Speed ratios from a Google Benchmark JSON file of repetitions run with random interleaving.

In such a run every repetition is a round in which each benchmark runs once, in a shuffled order, so
the two benchmarks of a pair are compared round by round: a slow spell of the machine falls on both.

  speed_ratios.py RESULTS.json PREFIX BASE,OTHER[,TARGET] ...

prints, for each pair, the median time of both and the speed of BASE against OTHER (OTHER's time over
BASE's), as the median of the rounds with the lowest and highest round beside it, and the target when
given. PREFIX is taken off the benchmark names ("BM_fortunes/"). Exits 1 when a name is missing.
"""
import json
import statistics
import sys


def rounds(path, prefix):
    """The times of each benchmark by repetition, in nanoseconds."""
    times = {}
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    for run in json.load(open(path))["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        name = run["run_name"]
        if name.startswith(prefix):
            name = name[len(prefix):]
        times.setdefault(name, {})[run.get("repetition_index", 0)] = run["real_time"] * scale[run["time_unit"]]
    return times


def main(arguments):
    path, prefix, pairs = arguments[0], arguments[1], arguments[2:]
    times = rounds(path, prefix)
    width = max(len(name) for name in times)
    for name in sorted(times):
        each = list(times[name].values())
        print(f"  {name:{width}}  median {statistics.median(each):10.1f} ns, "
              f"{min(each):.1f} to {max(each):.1f} over {len(each)} rounds")
    for pair in pairs:
        base, other, *target = pair.split(",")
        if base not in times or other not in times:
            print(f"no benchmark {base if base not in times else other}", file=sys.stderr)
            return 1
        common = sorted(set(times[base]) & set(times[other]))
        ratios = [times[other][at] / times[base][at] for at in common]
        line = (f"  {base} speed / {other}: {statistics.median(ratios):.3f} "
                f"(rounds {min(ratios):.3f} to {max(ratios):.3f})")
        if target:
            line += f", target {target[0]}"
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
