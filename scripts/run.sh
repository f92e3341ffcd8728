#!/usr/bin/env bash
# Builds the SDK and runs the test runner with the given selectors,
# e.g. scripts/run.sh VykObjectCreate:1000 SetControlPointAt
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
vyk_install_missing
vyk_build "$VYK_ROOT/build" -DVYK_TESTS=OFF -DVYK_BENCH=OFF
exec "$VYK_ROOT/build/runner/vykrunner" "$@"
