# Sourced by the scripts that let two sessions into one project folder in turn (two_sessions,
# pocket_context, remove_save). interleave HOST WORK FIRST SECOND WHAT: the session FIRST starts in
# the background; once it has written first_opened.txt (WHAT says what it has done by then), the
# session SECOND runs to its end, and FIRST goes on (it waits reading the pipe second_saved). Their
# output goes to first.out and second.out, their exit codes to first_rc and second; returns 1 when
# FIRST never got that far.
interleave() {
    local host=$1 work=$2 first_script=$3 second_script=$4 what=$5 first
    mkfifo second_saved || return 1
    "$host" --project "$work" "$first_script" > first.out 2>&1 &
    first=$!
    for _ in $(seq 1200); do
        [ -e first_opened.txt ] && break
        kill -0 "$first" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -e first_opened.txt ]; then
        cat first.out; echo "run.sh: the first session did not $what"; kill "$first" 2>/dev/null; return 1
    fi
    "$host" --project "$work" "$second_script" > second.out 2>&1
    second=$?
    # The first session goes on (it waits reading this pipe), whatever became of the second.
    printf 'second\t%s\n' "$second" > second_saved
    wait "$first"
    first_rc=$?
}
