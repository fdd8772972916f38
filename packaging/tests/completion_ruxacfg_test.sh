#!/usr/bin/env bash
# The ruxacfg completion on <TAB>: the offered words of each line. (That its keys are the
# tool's is checked by the tool's own tests.)
# Usage: completion_ruxacfg_test.sh COMPLETION_FILE
set -u
completion=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/ruxacfg-completion.XXXXXX")
trap 'rm -rf "$dir"' EXIT
touch "$dir/camera.conf" "$dir/cameras.txt"

# shellcheck source=/dev/null
source "$completion"

complete_function=_ruxacfg
complete_program=ruxacfg
# shellcheck source=completion_check.sh
source "$(dirname "$0")/completion_check.sh"

check 'ruxacfg ' 'show get set export import masks upload --help --version'
check 'ruxacfg m' 'masks'
check 'ruxacfg masks ' '--json'
check 'ruxacfg s' 'show set'
check 'ruxacfg show ' 'od ta fd dis common --json'
check 'ruxacfg show od -' '--json'
check 'ruxacfg export d' 'dis'
check 'ruxacfg get od.r' 'od.res od.running'
check 'ruxacfg set fd.m' 'fd.minSize= fd.maxSize='
check 'ruxacfg get c' 'common.maskVal common.maskFile'
check 'ruxacfg get od.interval --' '--json'
check 'ruxacfg set od.interval=6 --j' '--json'
check 'ruxacfg set fd.minSize=1' ''
check 'ruxacfg set od.interval=6 --d' '--dry-run'
check 'ruxacfg import -' '--dry-run --if-revision --json -'
check 'ruxacfg set od.interval=6 --i' '--if-revision'
check "ruxacfg import $dir/cam" "$dir/camera.conf $dir/cameras.txt"
check "ruxacfg upload area.dat $dir/cam" "$dir/camera.conf $dir/cameras.txt"
check 'ruxacfg upload a' ''
check 'ruxacfg upload --d' '--dry-run'
check 'ruxacfg upload area.dat -' '--dry-run --json -'
check 'ruxacfg frob ' ''

printf '%d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
