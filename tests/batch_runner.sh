#!/usr/bin/env bash
# Drives kestravo-batch ($1): a complete model run, and a script that stops at a bad line.
set -u
runner="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

cat > model.kes <<'SCRIPT'
# the default plane model, solved by conjugate gradients
Geom.Length = 100
Mesh.MinDof = 20000
mesh
generate
load Edge 1 Uy 0
load Edge 3 Uy -1
load Corner 1 Ux 0
loads ok
Solve.SolverMethod = 0
Solve.RelEuclidTol = 1e-6
Graphic.Frames = 10
stop after 5000
solve
save run geometry loads results
SCRIPT
timeout 300 "$runner" model.kes > out.txt 2> err.txt || fail "model run exited with $? ($(cat err.txt))"
grep -q "Minimum degrees of freedom: 20000" out.txt || fail "mesh record not printed"
grep -q "Level:0  Nodes:9   nnx:3   nny:3 la:50   lb:50" out.txt || fail "level lines not printed"
grep -q "Rel. Euclid Err.:" out.txt || fail "no error line"
for ext in mg1 mg2 mg3 mg4; do [ -s "run.$ext" ] || fail "run.$ext not written"; done
# The run ended by convergence: the last error line is below the tolerance.
last=$(grep -o "Rel. Euclid Err.:[^ ]*" out.txt | tail -1 | cut -d: -f2)
awk -v v="$last" 'BEGIN { exit !(v < 1e-6) }' || fail "last relative error $last not below 1e-6"

# "stop after N" stops at the N-th control call like the Stop button, and the stop is recorded.
cat > stop.kes <<'SCRIPT'
open run geometry loads
Solve.SolverMethod = 1
Solve.RelEuclidFlag = 0
Graphic.Frames = 1
stop after 20
solve
SCRIPT
rm -f test2.dat
timeout 120 "$runner" stop.kes > out1.txt 2> err1.txt || fail "stopped run exited with $? ($(cat err1.txt))"
[ "$(grep -c '^Iteration: ' out1.txt)" -eq 20 ] || fail "expected 20 sweeps, got $(grep -c '^Iteration: ' out1.txt)"
[ "$(cat test2.dat)" = "19   0" ] || fail "test2.dat holds '$(cat test2.dat)'"

cat > bad.kes <<'SCRIPT'
Mesh.MinDof = 500
mesh
Mesh.MinDof = lots
mesh
SCRIPT
timeout 60 "$runner" bad.kes > out2.txt 2> err2.txt
rc=$?
[ $rc -ne 0 ] || fail "a bad value did not stop the run"
grep -q "^bad.kes:3: " err2.txt || fail "no file:line message: $(cat err2.txt)"
[ "$(grep -c 'Minimum degrees of freedom' out2.txt)" -eq 1 ] || fail "lines after the bad one ran"

printf 'Solve.SolverMethod = 1\nSolve.RelEuclidFlag = 0\nsolve\n' > endless.kes
timeout 60 "$runner" endless.kes > /dev/null 2> err3.txt && fail "a solve that could never end was started"
grep -q "^endless.kes:3: " err3.txt || fail "no message for the endless solve"
printf 'frobnicate\n' > unknown.kes
timeout 60 "$runner" unknown.kes > /dev/null 2> err4.txt && fail "unknown command accepted"
grep -q "^unknown.kes:1: unknown command" err4.txt || fail "no message for the unknown command"
# A seed restarts the grains' random sequence, in the plane and in the solid: the seeded
# structure is the same whatever was generated before it in the process; another seed,
# or a generation that follows without one, gives another structure.
for dim in 2 3; do
  model="Geom.Dim = $dim\nGeom.Length = 100\nGeom.Height = 100\nGeom.Depth = 100\nMesh.MinDof = 20000\nmesh\nMeso.VolFraction = 0.1\n"
  printf "${model}Meso.Seed = 12345\ngenerate\nsave seedA geometry\nMeso.Seed = -1\ngenerate\nsave nextA geometry\n" > a.kes
  printf "${model}generate\nMeso.Seed = 12345\ngenerate\nsave seedB geometry\nMeso.Seed = 777\ngenerate\nsave otherB geometry\n" > b.kes
  for run in a b; do
    timeout 120 "$runner" $run.kes > /dev/null 2> err5.txt || fail "seeded run $run exited with $? ($(cat err5.txt))"
  done
  cmp -s seedA.mg2 seedB.mg2 || fail "the same seed gave two structures ($dim-D)"
  cmp -s seedA.mg2 nextA.mg2 && fail "a generation after the seeded one repeated it ($dim-D)"
  cmp -s seedA.mg2 otherB.mg2 && fail "two seeds gave the same structure ($dim-D)"
done
# Dense placement with an interfacial zone: the same seed gives byte-identical project
# files in two processes, whatever ran before the seeded generation.
for dim in 2 3; do
  model="Geom.Dim = $dim\nGeom.Length = 100\nGeom.Height = 100\nGeom.Depth = 100\nMesh.MinDof = 60000\nmesh\nMeso.MaxSize = 16\nMeso.Placement = dense\nMeso.VolFraction = 0.3\nMeso.ITZThickness = 1\nMeso.E_ITZ = 60000\nMeso.Mu_ITZ = 0.22\n"
  printf "${model}Meso.Seed = 99\ngenerate\nsave denseA geometry\n" > da.kes
  printf "${model}generate\nMeso.Seed = 99\ngenerate\nsave denseB geometry\n" > db.kes
  for run in da db; do
    timeout 120 "$runner" $run.kes > $run.txt 2> err6.txt || fail "dense run $run exited with $? ($(cat err6.txt))"
  done
  grep -q "^Dense placement: [0-9]* of [0-9]* grains placed; grain fraction " da.txt || fail "no dense summary ($dim-D)"
  grep -q "^Interfacial zone: material 3 (E 60000, nu 0.22), 1 " da.txt || fail "no interfacial zone line ($dim-D)"
  cmp -s denseA.mg2 denseB.mg2 || fail "the same seed gave two dense structures ($dim-D)"
  cmp -s denseA.mg1 denseB.mg1 || fail "the same seed gave two dense material tables ($dim-D)"
done
printf 'Meso.Placement = tight\n' > badplace.kes
timeout 60 "$runner" badplace.kes > /dev/null 2> err7.txt && fail "unknown placement accepted"
grep -q "^badplace.kes:1: Meso.Placement is random or dense, not 'tight'" err7.txt || fail "no message for the placement"
echo "batch runner: ok"
