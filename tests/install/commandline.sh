# The options of quadrivo, with no display at all: --help and --version print and exit 0, an
# unknown option is refused with one line on stderr and status 2, and the editor itself, alone,
# with files to open or with Qt's options, stops with one line and status 1 instead of Qt's abort.
# Usage: bash commandline.sh <quadrivo executable>
set -uo pipefail
EXE="${1:?usage: $0 <quadrivo executable>}"
WORK="$(mktemp -d)" || exit 1
trap 'rm -rf -- "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" LC_ALL=C.UTF-8
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run <expected status> <args...>: runs with no display; output in $WORK/out and $WORK/err.
run() {
    local expected="$1" status
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$EXE" "$@" >"$WORK/out" 2>"$WORK/err"
    status=$?
    [ "$status" -eq "$expected" ] || fail "quadrivo $*: status $status, not $expected ($(cat "$WORK/err"))"
}

for opt in --help -h; do
    run 0 "$opt"
    grep -q -- '--version' "$WORK/out" || fail "quadrivo $opt does not list --version"
    grep -q -- '--new-instance' "$WORK/out" || fail "quadrivo $opt does not list --new-instance"
    grep -q -- '\[FILE\.\.\.\]' "$WORK/out" || fail "quadrivo $opt does not name the files it opens"
    [ ! -s "$WORK/err" ] || fail "quadrivo $opt wrote to stderr: $(cat "$WORK/err")"
done
run 0 --version
[ "$(cat "$WORK/out")" = "quadrivo 1.1" ] || fail "quadrivo --version printed '$(cat "$WORK/out")'"

# --help-all adds Qt's options to the program's own.
run 0 --help-all
for opt in --style --platform --display --geometry; do
    grep -q -- "^ *$opt <" "$WORK/out" || fail "quadrivo --help-all does not list $opt"
done
run 0 --help
! grep -q -- '--platform' "$WORK/out" || fail "quadrivo --help lists Qt's options"

# no_display <args...>: the editor cannot start; one line says why and what works without one.
no_display() {
    run 1 "$@"
    [ ! -s "$WORK/out" ] || fail "quadrivo $* wrote to stdout"
    [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "quadrivo $* did not write one line: $(cat "$WORK/err")"
    grep -q 'no display' "$WORK/err" && grep -q 'q8k works without one' "$WORK/err" ||
        fail "quadrivo $*: the message does not say there is no display and that q8k works: $(cat "$WORK/err")"
}
no_display
# Qt's options are left to Qt, in each of Qt's spellings, so only the display is missing.
no_display -style fusion
no_display -style=fusion
no_display --style fusion
no_display -geometry 600x450+10+10 -reverse -qwindowtitle Outro
# Files to open and --new-instance need the display too.
no_display castelo.Q8K Demo.Q8S
no_display --new-instance castelo.Q8K
# An empty DISPLAY or WAYLAND_DISPLAY names no display either.
env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$EXE" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" -eq 1 ] && grep -q 'no display' "$WORK/err" ||
    fail "quadrivo with DISPLAY and WAYLAND_DISPLAY empty: status $status ($(cat "$WORK/err"))"

# refused <what the message names> <args...>
refused() {
    local named="$1"
    shift
    run 2 "$@"
    [ ! -s "$WORK/out" ] || fail "quadrivo $* wrote to stdout"
    [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "quadrivo $* did not write one line: $(cat "$WORK/err")"
    grep -q -F -- "'$named'" "$WORK/err" || fail "quadrivo $*: the message does not name '$named': $(cat "$WORK/err")"
}
refused bogus --bogus
refused x -x
refused help-me --help-me
# An unknown option is refused even beside a known one.
refused bogus --version --bogus
refused bogus -style fusion --bogus
refused -style -style
# Nothing was made: no program folder, no work folder.
[ -z "$(ls -A "$WORK" | grep -v -x -e out -e err)" ] || fail "the options made files: $(ls -A "$WORK")"

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
