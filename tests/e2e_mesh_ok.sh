#!/usr/bin/env bash
# A user's first steps: start the program, press "Mesh" in the main window, confirm the
# mesh window with its default and expect the printed mesh record. Every wait is bounded,
# so the test fails instead of hanging.
set -u

prog="${1:-}"
if [ -z "$prog" ] || [ ! -x "$prog" ]; then
  echo "e2e_mesh_ok: program not found: '$prog'"
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "e2e_mesh_ok: no DISPLAY"
  exit 1
fi
prog="$(cd "$(dirname "$prog")" && pwd)/$(basename "$prog")"
for tool in xdotool timeout; do
  command -v "$tool" >/dev/null || { echo "e2e_mesh_ok: $tool is missing"; exit 1; }
done

name=e2e_mesh_ok
work="$(mktemp -d)"
out="$work/stdout.txt"
err="$work/stderr.txt"
source "$(dirname "$0")/support/e2e.sh"

# The program writes whatever it writes into its working directory: a private one.
(cd "$work" && exec "$prog" >"$out" 2>"$err") &
pid=$!

main_win="$(wait_for_window KESTRAVO 30)"
[ -n "$main_win" ] || fail "the main window did not appear"

# The drawing widget prints this when it sets up its view for the first frame.
wait_for_line "invalid!" 30 || fail "the first frame was not drawn"

# "Mesh" button of the main window: 75, 570, 60 x 20.
mesh_win=""
for _ in 1 2 3; do
  click_in "$main_win" 105 580
  mesh_win="$(wait_for_window Mesh 10)"
  [ -n "$mesh_win" ] && break
done
[ -n "$mesh_win" ] || fail "the mesh window did not open"

# "OK" of the mesh window: 190, 195, 60 x 20. The record is printed before the grids
# are built, so a click that was not taken shows as a missing line.
printed=0
for _ in 1 2 3; do
  click_in "$mesh_win" 220 205
  if wait_for_line "Minimum degrees of freedom: 20000" 10; then
    printed=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
done
[ "$printed" = 1 ] || fail "the mesh record was not printed"

stop_program
echo "e2e_mesh_ok: passed"
exit 0
