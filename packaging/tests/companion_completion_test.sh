#!/usr/bin/env bash
# Drives the completion functions of sysparamctl and ruxa-sim the way bash does on <TAB>, and
# checks that the keywords and sensor names they offer are those the built tools know.
# Usage: companion_completion_test.sh COMPLETION_DIR BIN_DIR
set -u
dir=$1
bin=$2
root=$(mktemp -d "${TMPDIR:-/tmp}/ruxa-completion.XXXXXX")
trap 'rm -rf "$root"' EXIT
# shellcheck source=/dev/null
source "$dir/sysparamctl"
# shellcheck source=/dev/null
source "$dir/ruxa-sim"

passed=0
failed=0
result() {  # result WHAT EXPECTED GOT
    if [[ $3 == "$2" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3"
    fi
}
sorted() { printf '%s\n' $1 | LC_ALL=C sort | xargs; }
# check FUNCTION "WORDS OF THE LINE" 'EXPECTED WORDS': the last word is the one being completed.
check() {
    local function=$1 line=$2 expected=$3
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" 2>/dev/null
    result "\"$line\"" "$(sorted "$expected")" "$(sorted "${COMPREPLY[*]}")"
}

check _sysparamctl 'sysparamctl ' 'get show media edit save load copy kind --help --version -V -h'
check _sysparamctl 'sysparamctl s' 'show save'
check _sysparamctl 'sysparamctl show ' 'core cam'
check _sysparamctl 'sysparamctl edit c' 'core cam'
check _sysparamctl 'sysparamctl edit cam VIDEO_F' 'VIDEO_FRAME='
check _sysparamctl 'sysparamctl edit cam VIDEO_FRAME=25fps VIDEO_S' 'VIDEO_SIZE= VIDEO_SYNC='
check _sysparamctl 'sysparamctl edit core VIDEO_F' ''
check _sysparamctl 'sysparamctl edit core --' '--file'
check _sysparamctl 'sysparamctl get VIDEO_F' 'VIDEO_FRAME'
check _sysparamctl 'sysparamctl get ME' 'MEDIA'
check _sysparamctl 'sysparamctl get VIDEO_FRAME ' ''
check _sysparamctl 'sysparamctl show core --' '--format'
check _sysparamctl 'sysparamctl media ' '--format'
check _sysparamctl 'sysparamctl show core --format ' ''

check _ruxa_sim 'ruxa-sim ' 'init sensor fps sdcard boot shutdown viewer fail pref show log run help --version'
check _ruxa_sim 'ruxa-sim --root /x s' 'sensor sdcard show shutdown'
check _ruxa_sim 'ruxa-sim -' '--root --version'
check _ruxa_sim 'ruxa-sim sensor RES_1' 'RES_1080P'
check _ruxa_sim 'ruxa-sim init --sensor RES_7' 'RES_720P'
check _ruxa_sim 'ruxa-sim init ' '--sensor --fps'
check _ruxa_sim 'ruxa-sim viewer start ' 'OD FD TA'
check _ruxa_sim 'ruxa-sim fail Ruxa_Se' 'Ruxa_SetODFDCommonMask Ruxa_SetState'
check _ruxa_sim 'ruxa-sim fail c' 'clear'
check _ruxa_sim 'ruxa-sim fail Ruxa_SetState ' ''
check _ruxa_sim 'ruxa-sim sdcard ' 'on off'

for tool in sysparamctl ruxa-sim; do
    result "registration of $tool" "complete -F _${tool//-/_} $tool" "$(complete -p "$tool" 2>&1)"
done

# The offered keywords are the library's table, and every offered sensor name is accepted.
export TOLVEK_ROOT=$root
if "$bin/ruxa-sim" init >/dev/null; then
    for area in core cam; do
        var=_sysparamctl_${area}_keywords
        result "$area keywords" "$("$bin/sysparamctl" show "$area" --format '%s\n' | xargs)" \
            "$(xargs <<<"${!var}")"
    done
    for sensor in $_ruxa_sim_sensors; do
        "$bin/ruxa-sim" sensor "$sensor" >/dev/null 2>&1
        result "sensor $sensor" 0 $?
    done
else
    result "ruxa-sim init" 0 1
fi

printf '%d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
