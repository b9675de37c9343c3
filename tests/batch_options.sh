#!/usr/bin/env bash
# The runner's ($1) command line as such tools answer it: --help and --version on
# standard output with status 0, a wrong call with one line on standard error and
# status 2, "-" for a script on standard input; and "read image" naming its file.
set -u
runner="$1"
src="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

"$runner" --help > out.txt 2> err.txt || fail "--help exited with $?"
head -n 1 out.txt | grep -q "^usage: kestravo-batch .*SCRIPT|-" || fail "--help: no usage line: $(head -n 1 out.txt)"
grep -q -- "--version" out.txt || fail "--help does not name --version"
[ -s err.txt ] && fail "--help wrote to standard error: $(cat err.txt)"

# The version is the one the build's project declares.
declared="$(sed -n 's/^project(kestravo VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")"
[ -n "$declared" ] || fail "no project version in CMakeLists.txt"
[ "$("$runner" --version)" = "kestravo-batch $declared" ] || fail "--version said '$("$runner" --version)'"

# Wrong calls: status 2 and exactly one line on standard error, nothing on standard output.
for call in "--frobnicate" "-x" "" "a.kes b.kes" "nothere.kes"; do
  # shellcheck disable=SC2086
  "$runner" $call > out.txt 2> err.txt
  rc=$?
  [ $rc -eq 2 ] || fail "'$call' exited with $rc"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "'$call' wrote $(wc -l < err.txt) lines to standard error"
  [ -s out.txt ] && fail "'$call' wrote to standard output"
done
"$runner" --frobnicate 2>&1 | grep -q "unknown option '--frobnicate'" || fail "the unknown option is not named"

# "-": the script comes from standard input and its messages name it <stdin>.
printf 'Mesh.MinDof = 500\nmesh\n' | "$runner" - > out.txt 2> err.txt || fail "'-' exited with $? ($(cat err.txt))"
grep -q "Minimum degrees of freedom: 500" out.txt || fail "'-' did not run the script"
printf 'Mesh.MinDof = 500\nfrobnicate\n' | "$runner" - > /dev/null 2> err.txt && fail "a bad line on stdin passed"
[ "$(cat err.txt)" = "<stdin>:2: unknown command 'frobnicate'" ] || fail "stdin message: $(cat err.txt)"

# "read image" names a missing file in one printed line and in the refusal; a file name
# reads that file (here the data image of a generated structure).
printf 'read image\n' > missing.kes
"$runner" missing.kes > out.txt 2> err.txt && fail "reading a missing bitmap passed"
grep -q "^missing.kes:1: bmpname.bmp: cannot open the file" err.txt || fail "refusal: $(cat err.txt)"
[ "$(grep -c 'bmpname.bmp' out.txt)" -eq 1 ] || fail "not one printed line names the file: $(cat out.txt)"
printf 'Mesh.MinDof = 20000\nmesh\nMeso.VolFraction = 0.1\nMeso.Seed = 3\ngenerate\nview Material Type\ndata image\nread image image00000.bmp\n' \
  > named.kes
"$runner" named.kes > out.txt 2> err.txt || fail "reading a named bitmap exited with $? ($(cat err.txt))"
grep -q "^BMP-Width = " out.txt || fail "the named bitmap was not read"
printf 'read image no/such.bmp\n' | "$runner" - > /dev/null 2> err.txt
grep -q "^<stdin>:1: no/such.bmp: cannot open the file" err.txt || fail "named refusal: $(cat err.txt)"
echo "batch options: ok"
