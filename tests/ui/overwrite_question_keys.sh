#!/usr/bin/env bash
# The desktop program under Xvfb, driven from the keyboard with xdotool: Extract into a
# folder holding an earlier rip asks first, and each answer does what it says. Escape
# (Cancel) changes nothing; Alt+S (Skip those tracks) rips only the missing tracks and
# keeps every earlier file, log and CUE sheet included; Alt+O (Overwrite) replaces them.
#
#   overwrite_question_keys.sh SONVAREK_MAKER SONVAREK SAMPLE_CUE
set -euo pipefail
maker=$1
cli=$2
cue=$3

fail() {
  echo "FAIL: $*" >&2
  [[ -s ${work:-}/app.log ]] && { echo "The program said:" >&2; tail -n 40 "$work/app.log" >&2; }
  exit 1
}
for tool in Xvfb xdotool sha256sum; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/out" "$work/user" "$work/tmp"
chmod 700 "$work/user"
printf '[General]\nOutputFolder=%s\nOutputFormat=1\n[Misc]\nNamingRule=<number>\nbOpenOutputFolder=0\n' \
  "$work/out" >"$work/home/Settings.ini"
export HOME=$work/user TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/user SONVAREK_ACCURATERIP_SERVER=

# The earlier rip: tracks 1 and 2 with their log and CUE sheet.
"$cli" --home "$work/home" rip --image "$cue" --output "$work/out" --format wav --rule '<number>' --tracks 1-2 \
  >"$work/cli.log" 2>&1 || fail "the earlier rip failed: $(cat "$work/cli.log")"

# Every file of the output folder with its checksum and inode (a replaced file gets a new one).
snapshot() { (cd "$work/out" && for f in *; do printf '%s %s %s\n' "$f" "$(stat -c %i "$f")" "$(sha256sum <"$f")"; done); }
earlier=$(snapshot)
[[ $(wc -l <<<"$earlier") -eq 4 ]] || fail "the earlier rip made: $earlier"

Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

# libxkbcommon-x11 gives strndup a name without a terminating NUL, as strndup allows, which
# the sanitizer's strict string checks take for an overflow; our own code is checked by the
# other suites with them on.
[[ -n ${ASAN_OPTIONS:-} ]] && export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/xcb_leaks.supp"
SONVAREK_CD_IMAGE=$cue QT_QPA_PLATFORM=xcb "$maker" --home "$work/home" >"$work/app.log" 2>&1 &
app_pid=$!

# The program's visible windows, one id a line.
windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
# Waits until the program shows `count` windows; prints the newest.
wait_for_windows() {
  local count=$1
  for _ in $(seq 300); do
    local ids
    ids=$(windows)
    if [[ $(grep -c . <<<"$ids") -eq $count ]]; then
      tail -n 1 <<<"$ids"
      return 0
    fi
    sleep 0.1
  done
  fail "expected $count windows, the program shows: $(windows | tr '\n' ' ')"
}
# Keys to window `id`, focused first (there is no window manager to do it).
keys_to() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id" key --clearmodifiers "$@"
}
# Waits for a window whose title starts with $1 (Qt adds " — Sonvarek Maker").
wait_for_title() {
  for _ in $(seq 600); do
    local id
    for id in $(windows); do
      [[ $(xdotool getwindowname "$id" 2>/dev/null) == "$1"* ]] && return 0
    done
    sleep 0.1
  done
  fail "no window titled '$1'; the program's log: $(cat "$work/app.log")"
}

main=$(wait_for_windows 1)
sleep 1  # the disc is read once the window shows

# Cancel: no batch window, and every earlier file as it was.
keys_to "$main" ctrl+x
question=$(wait_for_windows 2)
keys_to "$question" Escape
wait_for_windows 1 >/dev/null
sleep 1
[[ $(snapshot) == "$earlier" ]] || fail "Cancel changed the folder: $(snapshot)"

# Skip those tracks: 3 to 5 are ripped, the earlier four files stay byte for byte.
keys_to "$main" ctrl+x
question=$(wait_for_windows 2)
keys_to "$question" alt+s
wait_for_title Finished
after=$(snapshot)
for f in 03.WAV 04.WAV 05.WAV; do grep -q "^$f " <<<"$after" || fail "Skip did not rip $f: $after"; done
[[ $(grep -v '^0[345].WAV ' <<<"$after") == "$earlier" ]] || fail "Skip changed an earlier file: $after"
keys_to "$(wait_for_windows 2)" Escape
wait_for_windows 1 >/dev/null

# Overwrite: the tracks, the log and the sheet are made anew.
keys_to "$main" ctrl+x
question=$(wait_for_windows 2)
keys_to "$question" alt+o
wait_for_title Finished
replaced=$(snapshot)
while read -r name inode _; do
  [[ $(grep "^$name " <<<"$replaced" | cut -d' ' -f2) != "$inode" ]] || fail "Overwrite left $name as it was"
done <<<"$earlier"
echo "PASS: Cancel, Skip those tracks and Overwrite answered from the keyboard"
