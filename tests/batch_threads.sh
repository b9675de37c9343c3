#!/usr/bin/env bash
# Drives kestravo-batch ($1): the same solves with OMP_NUM_THREADS=1, 2 and 3 save the same
# files byte for byte (the VTK image data exports of a plane and a solid model too) and
# print the same lines (all but the timing lines). The grid is
# large enough (257 x 257 nodes) for the sweep to run as a pipeline of rows; OMP_DYNAMIC
# false keeps every loop on the threads it is given (no choosing one thread by timing).
set -u
runner="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

cat > model.kes <<'SCRIPT'
Geom.Length = 100
Mesh.MinDof = 120000
mesh
generate
load Edge 1 Uy 0
load Edge 3 Uy -1
load Edge 4 Ux 0
loads ok
# MGCG to the default tolerance, every measure on and printed at every iteration
Solve.SolverMethod = 7
Solve.EuclidNormFlag = 1
Solve.EuclidNormTol = 1e-30
Solve.RelEnergyFlag = 1
Graphic.Frames = 1
stop after 40
solve
save mgcg geometry loads results
export vti mgcg
# Gauss-Seidel continued from that result, then plain CG from zero
Solve.SolverMethod = 1
Solve.ContinueFlag = 1
stop after 5
solve
save gs results
Solve.SolverMethod = 0
Solve.ContinueFlag = 0
stop after 30
solve
save cg results
SCRIPT

# A solid block of 32 brick layers with grains (its node forces are summed on slabs of
# eight layers) after a few MGCG iterations.
cat > solid.kes <<'SCRIPT'
Geom.Dim = 3
Geom.Length = 100
Geom.Height = 100
Geom.Depth = 100
Mesh.MinDof = 20000
mesh
Meso.VolFraction = 0.1
Meso.Seed = 3
generate
load Face 5 Ux 0
load Face 5 Uy 0
load Face 5 Uz 0
load Face 6 Uz -1
Solve.SolverMethod = 7
stop after 3
solve
export vti solid
SCRIPT

for t in 1 2 3; do
    mkdir "t$t"
    (cd "t$t" && OMP_DYNAMIC=false OMP_NUM_THREADS=$t timeout 600 "$runner" ../solid.kes > solid.txt 2> solid_err.txt) ||
        fail "solid run on $t threads exited with $? ($(cat t$t/solid_err.txt))"
    (cd "t$t" && OMP_DYNAMIC=false OMP_NUM_THREADS=$t timeout 600 "$runner" ../model.kes > out.txt 2> err.txt) ||
        fail "run on $t threads exited with $? ($(cat t$t/err.txt))"
    # Times differ from run to run (the timing summary ends each error line); everything
    # else is the program's result.
    grep -v -e '^System Check:' -e 'Generation Time' "t$t/out.txt" | sed 's/Effective:.*$//' > "t$t/lines.txt"
done
[ "$(grep -c 'Rel. Euclid Err.:' t1/lines.txt)" -ge 40 ] || fail "too few error lines on one thread"
for f in mgcg.mg1 mgcg.mg2 mgcg.mg3 mgcg.mg4 gs.mg4 cg.mg4 mgcg.vti solid.vti lines.txt; do
    [ -s "t1/$f" ] || fail "$f not written"
    for t in 2 3; do
        cmp -s "t1/$f" "t$t/$f" || fail "$f differs between 1 and $t threads: $(cmp "t1/$f" "t$t/$f")"
    done
done
echo "batch_threads: 1 passed, 0 failed"
