#!/usr/bin/env bash
# Makes the build's Debian packages with cpack in a scratch folder and checks them with lintian:
# no error and no warning (the tags that stay are overridden in the packages, with a reason).
# Exits 77 (skipped) where lintian is not installed.
# Usage: lintian_test.sh BUILD_DIR EXPECTED_PACKAGE...
set -u
build=$1
shift
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/ruxa-packages.XXXXXX")
trap 'rm -rf "$out"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    echo "1 passed, 1 failed"  # one check failed; the package set and lintian were not reached
    exit 1
fi
passed=0
failed=0
made=$(for deb in "$out"/*.deb; do dpkg-deb -f "$deb" Package; done | LC_ALL=C sort | xargs)
expected=$(printf '%s\n' "$@" | LC_ALL=C sort | xargs)
if [[ $made == "$expected" ]]; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    printf 'FAIL packages\n  expected: %s\n  made:     %s\n' "$expected" "$made"
fi
# lintian leaves scratch files of its own in the temporary folder: they go in ours, and away.
if TMPDIR=$out lintian --fail-on error,warning --tag-display-limit 0 "$out"/*.deb; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL lintian"
fi
printf '%d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
