#!/usr/bin/env bash
# Builds the SDK and runs every test.
#   --sanitize  build with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)
#   --tsan      build with ThreadSanitizer and run the thread tests (build-tsan/)
#   --shared    build the SDK as shared libraries (build-shared/)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mode=plain
for arg in "$@"; do
    case "$arg" in
        --sanitize) mode=sanitize ;;
        --tsan) mode=tsan ;;
        --shared) mode=shared ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

vyk_install_missing
case "$mode" in
    plain)    dir="$VYK_ROOT/build";          opts=(-DVYK_SANITIZE=OFF -DVYK_TSAN=OFF -DBUILD_SHARED_LIBS=OFF) ;;
    sanitize) dir="$VYK_ROOT/build-sanitize"; opts=(-DVYK_SANITIZE=ON -DVYK_BENCH=OFF) ;;
    tsan)     dir="$VYK_ROOT/build-tsan";     opts=(-DVYK_TSAN=ON -DVYK_BENCH=OFF) ;;
    shared)   dir="$VYK_ROOT/build-shared";   opts=(-DBUILD_SHARED_LIBS=ON -DVYK_BENCH=OFF) ;;
esac
vyk_build "$dir" "${opts[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The ThreadSanitizer run covers the tests of the thread layer only.
[ "$mode" = tsan ] && export GTEST_FILTER='*IffPipe*:*Thread*:*ReadAhead*:*Mutex*:*Semaphore*:*Event*:*SpinLock*:*MemoryPool*:*Atomic*'
cd "$dir"
# A watchdog per entry: no entry needs more than about 3 minutes of a quiet
# machine, so 900 s still passes on a machine four times oversubscribed.
ctest --output-on-failure -j "$(vyk_jobs)" --timeout 900
