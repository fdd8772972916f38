#!/usr/bin/env bash
# Drives the ruxactl completion function the way bash does on <TAB> (COMP_WORDS, COMP_CWORD)
# against a camera root with mask files of every kind, and compares the offered words.
# Usage: completion_test.sh COMPLETION_FILE
set -u
completion=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/ruxa-completion.XXXXXX")
trap 'rm -rf "$root"' EXIT

masks=$root/usr/local/tolvek/app/conf/data/ruxa
mkdir -p "$masks/sub.dat"
mask() { printf '%s%0124d' "$2" 0 >"$masks/$1"; }
mask common.dat MADA
mask odmask.dat VMSK
mask AREA.DAT VMSK
mask vmf.dat VVMF
mask ded.dat VDED
mask wind.dat VWND
mask lower.dat vmsk       # wrong case: no kind
mask bad-name.dat VMSK    # the option parser refuses the name
mask ODMASK_NONE.dummydat VMSK
mask notes.txt MADA
printf 'VM' >"$masks/short.dat"
ln -s odmask.dat "$masks/link.dat"

export TOLVEK_ROOT=$root/
# shellcheck source=/dev/null
source "$completion"

complete_function=_ruxactl
complete_program=ruxactl
# shellcheck source=completion_check.sh
source "$(dirname "$0")/completion_check.sh"

all_options='-h -v -b -w -s -M -o -c -O -t -r -i -d -A -j -a -m -p -B -E -G -K -J -k -L
-n -N -f -V -R -C -e -g -T -D -l -I -P -S -F -q -Q -U'

check 'ruxactl -' "$all_options"
check 'ruxactl ' "$all_options"
check 'ruxactl -O -' "$all_options"
check 'ruxactl -Q' '-Q'
check 'ruxactl -Q ' '0, 1, 2, 3, 4, 5,'
check 'ruxactl -Q 7' ''
check 'ruxactl -Q 0,' '0,none 0,common.dat'
check 'ruxactl -Q 1,' '1,none 1,AREA.DAT 1,odmask.dat'
check 'ruxactl -Q 2,o' '2,odmask.dat'
check 'ruxactl -Q 3,' '3,none 3,vmf.dat'
check 'ruxactl -Q 4,' '4,none 4,ded.dat'
check 'ruxactl -Q 5,n' '5,none'
check 'ruxactl -O -Q 5,' '5,none 5,wind.dat'
check 'ruxactl -U ' 'AREA.DAT common.dat ded.dat odmask.dat vmf.dat wind.dat'
check 'ruxactl -U o' 'odmask.dat'
check 'ruxactl -q ' '0 1 2 3 4 5'
check 'ruxactl -t ' '1 2 3 5 6 7'
check 'ruxactl -r ' '0 1 2'
check 'ruxactl -V ' '0 1'
check 'ruxactl -i ' ''
check 'ruxactl -M ' ''

# A camera without a mask folder offers no files.
rm -rf "$masks"
check 'ruxactl -U ' ''
check 'ruxactl -Q 1,' '1,none'

registered=$(complete -p ruxactl 2>&1)
if [[ $registered == 'complete -F _ruxactl ruxactl' ]]; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    printf 'FAIL registration: %s\n' "$registered"
fi

printf '%d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
