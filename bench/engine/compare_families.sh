#!/usr/bin/env bash
# Builds the families benchmark in this tree and in a worktree of an older
# commit (the same bench source copied in), runs every check of both
# binaries in its own process, interleaved and pinned to one core, and
# prints a table of the best of the repeats (processor time of the check,
# which a shared machine disturbs less than the wall clock).
#
#   bench/engine/compare_families.sh [--old=COMMIT] [--old-tree=DIR] [--repeat=N]
#       [--cpu=K] [--sizes=fischer:6,...] [--only=fischer,...] [--checks=REGEX]
#
# Defaults: --old=a833b4a --old-tree=/work/wt-old --repeat=3 --cpu=3, the
# bench's default sizes, every family and check.
set -euo pipefail

old=a833b4a
oldTree=/work/wt-old
repeat=3
cpu=3
sizes=
only=
checks=.
for arg in "$@"; do
  case "$arg" in
    --old=*) old=${arg#*=} ;;
    --old-tree=*) oldTree=${arg#*=} ;;
    --repeat=*) repeat=${arg#*=} ;;
    --cpu=*) cpu=${arg#*=} ;;
    --sizes=*) sizes=$arg ;;
    --only=*) only=$arg ;;
    --checks=*) checks=${arg#*=} ;;
    *) echo "unknown argument: $arg" >&2; exit 2 ;;
  esac
done

here=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
bench=bench/engine/families_bench.cpp
cmakeArgs=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
           -DCMAKE_C_COMPILER_LAUNCHER=ccache)

build() { # tree
  if [ ! -f "$1/build/build.ninja" ]; then
    cmake -S "$1" -B "$1/build" "${cmakeArgs[@]}" > /dev/null
  fi
  cmake --build "$1/build" -j 4 --target engine_families_bench > /dev/null
}

if [ ! -d "$oldTree" ]; then
  git -C "$here" worktree add --detach "$oldTree" "$old" > /dev/null
else
  # The copied files of an earlier run are replaced below.
  git -C "$oldTree" checkout -q -f --detach "$old"
fi
# The bench, its build rule, its helpers and the family generators are the
# same in both.
mkdir -p "$oldTree/tests/support"
for file in "$bench" bench/engine/CMakeLists.txt bench/engine/peak_resident.h \
            tests/support/families.h tests/support/xml_escape.h \
            tests/support/xml_model.h; do
  cp "$here/$file" "$oldTree/$file"
done
build "$oldTree"
build "$here"

oldBin=$oldTree/build/benchmarks/engine_families_bench
newBin=$here/build/benchmarks/engine_families_bench
cases=$("$newBin" $sizes $only --benchmark_list_tests | sed 's|/iterations:1$||' |
        grep -E "$checks")
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

for name in $cases; do
  for ((r = 0; r < repeat; ++r)); do
    for side in old new; do
      bin=$oldBin
      [ "$side" = new ] && bin=$newBin
      taskset -c "$cpu" "$bin" $sizes $only --benchmark_filter="^${name}/" \
        --benchmark_format=json 2> /dev/null > "$results/${name//\//_}.$side.$r.json" || true
    done
  done
done

python3 - "$results" $cases << 'EOF'
import glob, json, sys
folder, names = sys.argv[1], sys.argv[2:]

def best(name, side):
    runs = []
    for path in glob.glob(f"{folder}/{name.replace('/', '_')}.{side}.*.json"):
        try:
            data = json.load(open(path))
        except ValueError:
            continue
        for b in data.get("benchmarks", []):
            if "check_cpu_ms" in b and not b.get("error_occurred"):
                runs.append(b)
    return min(runs, key=lambda b: b["check_cpu_ms"]) if runs else None

head = ("check", "states old", "states new", "cpu ms old", "cpu ms new", "new/old",
        "us/st old", "us/st new", "B/st old", "B/st new")
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
table = {}
for name in names:
    o, n = best(name, "old"), best(name, "new")
    table[name] = (o, n)
    def f(b, key, form):
        return form % b[key] if b else "-"
    ratio = ("%.2f" % (n["check_cpu_ms"] / o["check_cpu_ms"])
             if o and n and o["check_cpu_ms"] > 0 else "-")
    print("| " + " | ".join([name, f(o, "states", "%d"), f(n, "states", "%d"),
                             f(o, "check_cpu_ms", "%.1f"), f(n, "check_cpu_ms", "%.1f"), ratio,
                             f(o, "us_per_state", "%.1f"), f(n, "us_per_state", "%.1f"),
                             f(o, "bytes_per_state", "%.0f"), f(n, "bytes_per_state", "%.0f")])
          + " |")

print()
print("| deadlock atom overhead (no_deadlock / safety_local) | old | new |")
print("|---|---|---|")
for name in names:
    if not name.endswith("/no_deadlock"):
        continue
    base = name[: -len("no_deadlock")] + "safety_local"
    if base not in table:
        continue
    cells = []
    for side in (0, 1):
        d, s = table[name][side], table[base][side]
        cells.append("%.2f" % (d["check_cpu_ms"] / s["check_cpu_ms"]) if d and s else "-")
    print("| " + name[: -len("/no_deadlock")] + " | " + " | ".join(cells) + " |")
EOF
