#!/usr/bin/env bash
# Drives the ruxacfg completion function the way bash does on <TAB> and compares the offered
# words. (That its keys are the tool's is checked by the tool's own tests.)
# Usage: completion_ruxacfg_test.sh COMPLETION_FILE
set -u
completion=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/ruxacfg-completion.XXXXXX")
trap 'rm -rf "$dir"' EXIT
touch "$dir/camera.conf" "$dir/cameras.txt"

# shellcheck source=/dev/null
source "$completion"

passed=0
failed=0
check() {
    local line=$1 expected=$2 got
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _ruxacfg ruxacfg "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | xargs)
    expected=$(printf '%s\n' $expected | LC_ALL=C sort | xargs)
    if [[ $got == "$expected" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL "%s"\n  expected: %s\n  got:      %s\n' "$line" "$expected" "$got"
    fi
}

check 'ruxacfg ' 'show get set export import --help'
check 'ruxacfg s' 'show set'
check 'ruxacfg show ' 'od ta fd dis --json'
check 'ruxacfg show od -' '--json'
check 'ruxacfg export d' 'dis'
check 'ruxacfg get od.r' 'od.res od.running'
check 'ruxacfg set fd.m' 'fd.minSize= fd.maxSize='
check 'ruxacfg set fd.minSize=1' ''
check 'ruxacfg set od.interval=6 --d' '--dry-run'
check 'ruxacfg import -' '--dry-run -'
check "ruxacfg import $dir/cam" "$dir/camera.conf $dir/cameras.txt"
check 'ruxacfg frob ' ''

printf '%d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
