#!/usr/bin/env bash
# compare-polling.sh [options] BEFORE AFTER: what one reading costs the whole program, CPU time
# of the process per reading, for two builds of bench_polling (say the code before a change,
# built in a clone of its own, and after it). The two run in turn, A B A B ..., so that
# whatever else the machine does weighs on both alike; each run is its own process, with the
# simulator of its own build. Prints each run's figure, then for each benchmark the median of
# each build and the ratio AFTER / BEFORE.
#
#   --rounds N        runs of each build (5)
#   --repetitions N   repetitions of each benchmark within a run, averaged (2; one is 250
#                     readings at 20 ms)
#   --filter REGEX    the benchmarks (^BM_ProgramPolling/): the whole program, with the
#                     floating oscillograph closed (/0) and open (/1)
#   --offscreen       without a display server; by default every run shares one Xvfb, as
#                     ./run bench has the polling benchmark under one
#
# Durations are figures to read, never a pass or a fail: the exit status is 0 when every run
# gave its figures.
set -euo pipefail

rounds=5 repetitions=2 filter='^BM_ProgramPolling/' offscreen=0 inner=0
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --repetitions) repetitions="$2"; shift 2 ;;
        --filter) filter="$2"; shift 2 ;;
        --offscreen) offscreen=1; shift ;;
        --inner) inner=1; shift ;; # already under the Xvfb the script started
        -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "compare-polling: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ $# -ne 2 ]; then
    echo "usage: compare-polling.sh [--rounds N] [--repetitions N] [--filter REGEX]" \
        "[--offscreen] BEFORE AFTER" >&2
    exit 2
fi
before="$(realpath "$1")" after="$(realpath "$2")"
for b in "$before" "$after"; do
    [ -x "$b" ] || { echo "compare-polling: $b is not a program" >&2; exit 2; }
done

if [ "$offscreen" -eq 0 ] && [ "$inner" -eq 0 ]; then
    # A screen the client window and the console fit on side by side.
    exec xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
        "$0" --inner --rounds "$rounds" --repetitions "$repetitions" --filter "$filter" \
        "$before" "$after"
fi
[ "$offscreen" -eq 1 ] && export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "before: $before"
echo "after:  $after"
echo "platform ${QT_QPA_PLATFORM:-default}, $rounds rounds, $repetitions repetitions a run," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
for ((round = 1; round <= rounds; ++round)); do
    for side in before after; do
        out="$work/$side-$round.json"
        if ! "${!side}" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
            --benchmark_out="$out" --benchmark_out_format=json >"$work/log" 2>&1; then
            cat "$work/log" >&2
            echo "compare-polling: the $side run $round failed" >&2
            exit 1
        fi
    done
done

python3 - "$work" "$rounds" <<'EOF'
import json, statistics, sys

work, rounds = sys.argv[1], int(sys.argv[2])

def run_figures(path):
    """CPU ms per reading of each benchmark in one run, its repetitions weighed by readings."""
    cpu, readings = {}, {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate" or "cpu_ms_per_reading" not in b:
            continue
        if b.get("error_occurred"):
            sys.exit(f"compare-polling: {b['name']} in {path}: {b.get('error_message')}")
        name = b.get("run_name", b["name"])
        # Each repetition's figure is over the same count of readings: the plain mean is it.
        cpu.setdefault(name, []).append(b["cpu_ms_per_reading"])
    return {name: statistics.mean(v) for name, v in cpu.items()}

runs = {side: [run_figures(f"{work}/{side}-{r}.json") for r in range(1, rounds + 1)]
        for side in ("before", "after")}
names = sorted(set().union(*runs["before"], *runs["after"]))
print("\nCPU ms per reading, run by run (before / after, in the order they ran):")
for name in names:
    print(f"  {name}")
    for r in range(rounds):
        b = runs["before"][r].get(name, float("nan"))
        a = runs["after"][r].get(name, float("nan"))
        print(f"    round {r + 1}: before {b:.4f}  after {a:.4f}")
print("\nmedians:")
for name in names:
    b = statistics.median(run[name] for run in runs["before"])
    a = statistics.median(run[name] for run in runs["after"])
    print(f"  {name}: before {b:.4f} ms, after {a:.4f} ms, after / before {a / b:.3f}")
EOF
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
