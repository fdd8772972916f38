#!/usr/bin/env bash
# Renders each manual page as `man -l` does and fails on any formatter warning, a missing
# standard section, or (for ruxactl) an option of the tool that the page does not describe.
# Usage: man_test.sh MAN_DIR PAGE...
set -u
dir=$1
shift
errors=$(mktemp "${TMPDIR:-/tmp}/ruxa-man.XXXXXX")
trap 'rm -f "$errors"' EXIT

passed=0
failed=0
for page in "$@"; do
    name=${page%.*}
    problems=()
    out=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$dir/$page" 2>"$errors")
    status=$?
    if ((status != 0)) || [[ -s $errors ]]; then
        problems+=("man -l exited $status: $(cat "$errors")")
    fi
    for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' ENVIRONMENT 'SEE ALSO'; do
        grep -qx "$section" <<<"$out" || problems+=("no $section section")
    done
    grep -q "^ *$name - " <<<"$out" || problems+=("NAME does not begin with '$name - '")
    if [[ $name == ruxactl ]]; then
        for opt in h v b w s M o c O t r i d A j a m p B E G K J k L n N f V R C e g T D l I \
            P S F q Q U; do
            grep -Eq "^ +-$opt( |\[|,|$)" <<<"$out" || problems+=("option -$opt is not described")
        done
    fi
    if ((${#problems[@]} == 0)); then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n' "$page"
        printf '  %s\n' "${problems[@]}"
    fi
done
printf '%d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
