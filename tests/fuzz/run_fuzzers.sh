#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time on its
# seed corpus (tests/fixtures/fuzz/<target>), under AddressSanitizer and
# UndefinedBehaviorSanitizer. Any crash, sanitizer report or broken check
# fails the run; the input that did it is kept in <build>/artifacts/.
#   tests/fuzz/run_fuzzers.sh [build dir]      (ZP_FUZZ_SECONDS=20 per target)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath -m "${1:-$root/build-fuzz}")"
seconds="${ZP_FUZZ_SECONDS:-20}"
targets=(fuzz_profile fuzz_practice_replay fuzz_versus_replay fuzz_sjis_text)

CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# The targets change their working directory (the loaders read ../data), so
# every path handed to them is absolute.
mkdir -p "$build/artifacts"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs=$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))
pids=()
names=()
run_one() {
    local t="$1"
    local corpus="$build/corpus/$t"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    local extra=()
    # The replay targets must reach files at and past the 35999-frame cut
    # (36,049 and 72,068 bytes), far above libFuzzer's default of 4,096.
    case "$t" in
        fuzz_sjis_text) extra=(-max_len=256) ;;
        fuzz_practice_replay | fuzz_versus_replay) extra=(-max_len=80000) ;;
    esac
    "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$t-" "${extra[@]}" \
        "$corpus" "$root/tests/fixtures/fuzz/$t" >"$build/$t.log" 2>&1
}
failed=0
for t in "${targets[@]}"; do
    run_one "$t" &
    pids+=($!)
    names+=("$t")
    if [ ${#pids[@]} -ge "$jobs" ]; then
        if ! wait "${pids[0]}"; then echo "FAILED: ${names[0]} (see $build/${names[0]}.log)"; failed=1; fi
        pids=("${pids[@]:1}")
        names=("${names[@]:1}")
    fi
done
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then echo "FAILED: ${names[$i]} (see $build/${names[$i]}.log)"; failed=1; fi
done
for t in "${targets[@]}"; do
    echo "$t: $(grep -E '^Done [0-9]+ runs' "$build/$t.log" || echo 'no summary')"
done
if [ "$failed" -ne 0 ]; then
    for t in "${targets[@]}"; do grep -B2 -A30 -E 'ERROR|check failed|runtime error' "$build/$t.log" | head -60 || true; done
    exit 1
fi
echo "fuzzing: no crash in ${#targets[@]} targets, ${seconds} s each"
