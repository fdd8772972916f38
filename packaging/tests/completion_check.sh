# Shared by the completion tests: drives a completion function the way bash does on <TAB>
# (COMP_WORDS, COMP_CWORD, COMP_LINE, COMP_POINT) and compares the offered words.
# Set complete_function and the program name in complete_program before calling check.

passed=0
failed=0
# check "WORDS OF THE LINE" 'EXPECTED WORDS' : the last word is the one being completed.
check() {
    local line=$1 expected=$2 got
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    "$complete_function" "$complete_program" "${COMP_WORDS[COMP_CWORD]}" \
        "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | xargs)
    expected=$(printf '%s\n' $expected | LC_ALL=C sort | xargs)
    if [[ $got == "$expected" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL "%s"\n  expected: %s\n  got:      %s\n' "$line" "$expected" "$got"
    fi
}
