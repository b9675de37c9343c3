# Shared helpers of the end-to-end tests, sourced after the test has set:
#   name  the test's name (prefix of its messages)
#   work  its private temporary folder (removed at exit)
#   out   the program's standard output file;  err  its standard error file
# and started nothing yet. The program's pid goes into $pid once it runs. Every wait is
# bounded and ends early when the program has gone.

pid=""

stop_program() {
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
}
cleanup() {
  stop_program
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$name: $1"
  echo "--- program output (last lines) ---"
  tail -n 20 "$out" 2>/dev/null
  tail -n 20 "$err" 2>/dev/null
  exit 1
}

# Polls until $1 succeeds, at most $2 seconds and no longer than the program lives.
wait_until() {
  local tries=$(( $2 * 10 ))
  for _ in $(seq 1 "$tries"); do
    eval "$1" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Until the program's output holds a line with the fixed string $1, at most $2 seconds.
wait_for_line() { wait_until "grep -qF -- '$1' '$out' 2>/dev/null" "$2"; }

# Prints the id of the program's own visible window titled exactly $1 (other tests may
# show windows of the same title on this display), waiting at most $2 seconds.
wait_for_window() {
  local id=""
  for _ in $(seq 1 "$2"); do
    id="$(timeout 1 xdotool search --sync --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -n 1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
  done
  return 1
}

# Raises window $1 above any other and clicks at $2, $3 inside it.
click_in() {
  xdotool windowraise "$1" mousemove --window "$1" "$2" "$3" click 1
}
