#!/usr/bin/env bash
# Runs every example of the README's walkthrough and of the manual pages' EXAMPLES as written,
# each source on a fresh simulated camera (made by "ruxa-sim init" and nothing else: what an
# example needs, its source shows), and fails when a command fails, prints other than the page
# shows, or a source shows no example at all. In a page whose example lines start with "$ ", the
# lines after a command are its output (a command shown without output lines is not compared).
# Usage: examples_test.sh BIN_DIR README MAN_PAGE...
set -u
bin=$1
readme=$2
shift 2
work_root=$(mktemp -d "${TMPDIR:-/tmp}/ruxa-examples.XXXXXX")
trap 'rm -rf "$work_root"' EXIT

# The README's walkthrough: the indented block after its "Trying it on a PC" heading.
readme_examples() {
    awk '/^## Trying it on a PC/ { on = 1; next }
         on && /^## / { exit }
         on && /^    / { sub(/^    /, ""); print; seen = 1; next }
         on && seen && NF { exit }' "$1"
}

# A manual page's EXAMPLES: the lines between .EX and .EE, with the roff escapes undone.
man_examples() {
    awk '/^\.SH / { on = ($2 == "EXAMPLES") }
         on && /^\.EX/ { ex = 1; next }
         on && /^\.EE/ { ex = 0; next }
         on && ex { print }' "$1" |
        sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g'
}

passed=0
failed=0
# run_examples NAME: runs the example lines on standard input, each in the same shell.
run_examples() {
    local name=$1 work=$work_root/$1 prompt=0 lines=() i
    mapfile -t lines
    mkdir -p "$work/build"
    ln -s "$bin" "$work/build/bin"
    [[ ${lines[*]} == *'$ '* ]] && prompt=1
    if [[ -z ${lines[*]// /} ]]; then
        echo "FAIL $name: no example found"
        failed=$((failed + 1))
        return
    fi
    export TOLVEK_ROOT=$work/camera
    if ! "$bin/ruxa-sim" init >/dev/null; then
        echo "FAIL $name: ruxa-sim init"
        failed=$((failed + 1))
        return
    fi
    local script=$work/examples.sh
    {
        echo "cd '$work' && PATH='$bin':\$PATH"
        echo 'check() { if [[ $1 -ne 0 ]]; then echo "FAIL: $2 (status $1)"; cat out err; fi; }'
        echo 'compare() { diff -u "$1" out >/dev/null || { echo "FAIL: $2 (output)"; diff -u "$1" out; }; }'
        for ((i = 0; i < ${#lines[@]}; i++)); do
            local line=${lines[i]}
            if ((prompt)); then
                [[ $line == '$ '* ]] || continue
                line=${line#'$ '}
            fi
            [[ -n ${line// /} ]] || continue
            # The walkthrough of ruxa-sim's page makes its camera in /tmp: here it is ours.
            line=${line//\/tmp\/camera/$work/camera}
            printf '{ %s\n} >out 2>err; check $? %q\n' "$line" "$line"
            if ((prompt)); then
                local j expected=$work/expected.$i
                : >"$expected"
                for ((j = i + 1; j < ${#lines[@]}; j++)); do
                    [[ ${lines[j]} != '$ '* ]] || break
                    printf '%s\n' "${lines[j]}" >>"$expected"
                done
                # A command shown without output may print anything (a long listing, say).
                [[ -s $expected ]] && printf 'compare %q %q\n' "$expected" "$line"
            fi
        done
    } >"$script"
    local report
    report=$(bash "$script" 2>&1)
    if [[ $report == *FAIL* ]]; then
        failed=$((failed + 1))
        printf 'FAIL %s\n%s\n' "$name" "$report"
    else
        passed=$((passed + 1))
    fi
}

run_examples README < <(readme_examples "$readme")
for page in "$@"; do
    run_examples "$(basename "$page")" < <(man_examples "$page")
done
printf '%d passed, %d failed\n' "$passed" "$failed"
((failed == 0))
