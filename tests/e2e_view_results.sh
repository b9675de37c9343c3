#!/usr/bin/env bash
# A user's whole way to a picture of the results: mesh, generate, three loads, solve,
# View "Stress Syy", Data Image, Screenshot. The data image must be byte for byte the
# one the runner writes for the same model (generation repeats its sequence at every
# start, and the solve does not depend on drawing), and the screenshot has the view's
# size. Every wait is bounded and waits on a window, a printed line or a file.
set -u

prog="${1:-}"
if [ -z "$prog" ] || [ ! -x "$prog" ]; then
  echo "e2e_view_results: program not found: '$prog'"
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "e2e_view_results: no DISPLAY"
  exit 1
fi
prog="$(cd "$(dirname "$prog")" && pwd)/$(basename "$prog")"
runner="$(dirname "$prog")/kestravo-batch"
[ -x "$runner" ] || { echo "e2e_view_results: runner not found beside the program"; exit 1; }
for tool in xdotool timeout cmp od; do
  command -v "$tool" >/dev/null || { echo "e2e_view_results: $tool is missing"; exit 1; }
done

name=e2e_view_results
work="$(mktemp -d)"
mkdir "$work/gui" "$work/runner"
out="$work/gui/stdout.txt"
err="$work/gui/stderr.txt"
source "$(dirname "$0")/support/e2e.sh"

wait_for_file() { wait_until "[ -s '$work/gui/$1' ]" "$2"; }

# Opens the choice at $2, $3 of window $1 and moves its selection by the keys given.
choose() {
  local win="$1" x="$2" y="$3"
  shift 3
  click_in "$win" "$x" "$y"
  xdotool key "$@" Return
}
# Presses the button at $2, $3 of window $1 until window $4 shows (at most three tries).
open_window() {
  local id=""
  for _ in 1 2 3; do
    click_in "$1" "$2" "$3"
    id="$(wait_for_window "$4" 10)" && { echo "$id"; return 0; }
  done
  return 1
}
# Width and height of a BMP file from its header.
bmp_size() {
  echo "$(od -An -t u4 -j 18 -N 4 "$1" | tr -d ' ') $(od -An -t u4 -j 22 -N 4 "$1" | tr -d ' ')"
}

(cd "$work/gui" && exec "$prog" >"$out" 2>"$err") &
pid=$!

main_win="$(wait_for_window KESTRAVO 30)" || fail "the main window did not appear"
wait_for_line "invalid!" 30 || fail "the first frame was not drawn"

# Mesh with the defaults ("Mesh" 75, 570; the mesh window's "OK" 190, 195).
mesh_win="$(open_window "$main_win" 105 580 Mesh)" || fail "the mesh window did not open"
click_in "$mesh_win" 220 205
wait_for_line "Minimum degrees of freedom: 20000" 20 || fail "the mesh record was not printed"

# Generate with the defaults ("Meso" 140, 570; "Generate" 275, 320).
meso_win="$(open_window "$main_win" 170 580 "Mesoscale Geometry")" || fail "the mesostructure window did not open"
click_in "$meso_win" 312 330
wait_for_line "Finish-Color Index" 60 || fail "no structure was generated"

# Loads ("Loads" 205, 570): Edge 1 Uy 0, Edge 3 Uy -1, Corner 1 Ux 0, then "OK".
# Choices: kind 25, 10; number 100, 10; quantity 135, 10; value 175, 10; "Add" 305, 10.
load_win="$(open_window "$main_win" 235 580 "Loads and  Boundary Conditions")" || fail "the loads window did not open"
choose "$load_win" 155 20 Down
click_in "$load_win" 335 20
choose "$load_win" 117 20 Down Down
click_in "$load_win" 200 20
xdotool key ctrl+a type -- "-1"
click_in "$load_win" 335 20
choose "$load_win" 62 20 Down
choose "$load_win" 117 20 Up Up
choose "$load_win" 155 20 Up
click_in "$load_win" 200 20
xdotool key ctrl+a type -- "0"
click_in "$load_win" 335 20
click_in "$load_win" 340 310

# Solve with the solver window's defaults ("Solve" 270, 570; "OK" 270, 465). A run that
# converges records its stop in test2.dat.
solve_win="$(open_window "$main_win" 300 580 "Solver Algorithm")" || fail "the solver window did not open"
click_in "$solve_win" 300 475
wait_for_file test2.dat 120 || fail "the solve did not end"

# View "Stress Syy": the last of the twelve entries of the plane menu (400, 570).
choose "$main_win" 465 580 Down Down Down Down Down Down Down Down Down Down Down
wait_for_line "SelectObject: Stress Syy" 10 || fail "Stress Syy was not chosen"

# "Data Image" (10, 644) and "Screenshot" (10, 668) are written at the next drawing.
click_in "$main_win" 52 654
wait_for_file image00000.bmp 30 || fail "no data image was written"
click_in "$main_win" 52 678
wait_for_file shot00000.bmp 30 || fail "no screenshot was written"
stop_program

[ "$(bmp_size "$work/gui/shot00000.bmp")" = "995 545" ] ||
  fail "the screenshot is $(bmp_size "$work/gui/shot00000.bmp"), not the view's 995 x 545"

# The runner, same model and settings.
cat > "$work/runner/model.kes" <<'SCRIPT'
mesh
generate
load Edge 1 Uy 0
load Edge 3 Uy -1
load Corner 1 Ux 0
loads ok
solve
view Stress Syy
data image
SCRIPT
(cd "$work/runner" && timeout 300 "$runner" model.kes >out.txt 2>err.txt) ||
  fail "the runner failed: $(cat "$work/runner/err.txt")"
cmp -s "$work/gui/image00000.bmp" "$work/runner/image00000.bmp" ||
  fail "the window's data image differs from the runner's ($(cmp "$work/gui/image00000.bmp" "$work/runner/image00000.bmp"))"

echo "e2e_view_results: passed"
exit 0
