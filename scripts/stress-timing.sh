#!/usr/bin/env bash
# The timing suites, again and again, while busy loops keep both cores loaded: on the
# virtual clock a loaded machine changes how long a run takes, never what it does, so
# every round must pass. Usage: bash scripts/stress-timing.sh [rounds] [preset]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-20}"
preset="${2:-release}"
bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

# Every suite whose behaviour runs on the clock.
timing='Clock|Calendar|EventLoop|Measure|Calibration|Sequence|Streaming|CanInstrument|Simulat'
timing+='|RawDataWriter|Controller|TimeStamp|MainDialog|MainPages|Background|VelmontSim|Hosts/'

busy=()
stop_busy() { ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null || true; }
trap stop_busy EXIT
for _ in 1 2; do
    (while :; do :; done) &
    busy+=($!)
done

passed=0
start=$(date +%s)
for round in $(seq 1 "$rounds"); do
    if ctest --preset "$preset" -R "$timing" --timeout 300 >"build/$preset/stress-$round.log" 2>&1; then
        passed=$((passed + 1))
        echo "round $round: passed ($(grep -o 'out of [0-9]*' "build/$preset/stress-$round.log" | sed 's/out of //') tests)"
    else
        echo "round $round: FAILED, see build/$preset/stress-$round.log"
        grep -E '^\s+[0-9]+ - ' "build/$preset/stress-$round.log" || true
    fi
done
echo "stress-timing: $passed of $rounds rounds passed under load in $(( $(date +%s) - start )) s"
((passed == rounds))
