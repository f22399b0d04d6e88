#!/usr/bin/env bash
# The statistics beside the weights on R's own data sets, through
# `taxweight weigh`, against R's figures, and the new outputs read back by
# the readers a taxonomist uses.
#
#   r_statistics.sh GROUP TAXWEIGHT SOURCE_DIR
#
# reference: PlantGrowth (equal counts) and chickwts (unequal counts) with
#   --format json --pairs, every figure of statistics_reference.csv (R's
#   summary(aov), TukeyHSD, leveneTest(center = median) and the groups'
#   summaries) within 1e-6.
# readers: pandas' json_normalize(record_path="means") and R's read.csv /
#   read.csv2 on the JSON, --pairs-csv and --species-csv of a table with a
#   discrete and a continuous character.
#
# Exit status: 0 passed, 1 failed, 77 skipped (a tool missing, outside CI).
set -u
group=$1 exe=$2 source_dir=$3
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
. "$source_dir/tests/optional_tool.sh"
data=$source_dir/tests/data/r_datasets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $group in
reference)
  require_tools python3
  for name in PlantGrowth chickwts; do
    "${emulator[@]}" "$exe" weigh "$data/$name.csv" --format json --pairs > "$work/$name.json" ||
      { echo "FAILED: taxweight weigh $name.csv"; exit 1; }
  done
  python3 - "$work" "$data/statistics_reference.csv" <<'PY' || exit 1
import csv, json, sys
work, reference = sys.argv[1], sys.argv[2]
records = {name: json.load(open(f"{work}/{name}.json"))[0] for name in ("PlantGrowth", "chickwts")}
keys = {"df_between": "df_between", "df_within": "df_within", "ss_between": "SS_between",
        "ss_within": "SS_within", "f": "F", "p": "p", "bf_f": "brown_forsythe_F",
        "bf_p": "brown_forsythe_p"}
failed = checked = 0
def check(what, ours, theirs):
    global failed, checked
    checked += 1
    if ours is None or abs(ours - theirs) > 1e-6 * max(1.0, abs(theirs)):
        print(f"FAILED: {what}: taxweight {ours}, R {theirs}")
        failed += 1
for row in csv.DictReader(open(reference)):
    record, what, a, b = records[row["data"]], row["what"], row["a"], row["b"]
    value = float(row["value"])
    tag = f"{row['data']} {what} {a} {b}".strip()
    if what in keys:
        check(tag, record[keys[what]], value)
    elif what in ("diff", "lwr", "upr", "p_adj"):
        # R: a - b with its interval; taxweight: the higher mean first.
        pair = [p for p in record["pairs"] if {p["species_1"], p["species_2"]} == {a, b}]
        if len(pair) != 1:
            print(f"FAILED: {tag}: {len(pair)} pairs"); failed += 1; continue
        p = pair[0]
        sign = 1 if p["species_1"] == a else -1
        ours = {"diff": sign * p["difference"],
                "lwr": p["lwr"] if sign > 0 else -p["upr"],
                "upr": p["upr"] if sign > 0 else -p["lwr"],
                "p_adj": p["p_adj"]}[what]
        check(tag, ours, value)
    elif what in ("n", "mean", "sd", "se", "min", "max"):
        species = [s for s in record["means"] if s["species"] == a]
        if len(species) != 1:
            print(f"FAILED: {tag}: no species"); failed += 1; continue
        check(tag, species[0][what], value)
print(f"{checked} figures of R checked, {failed} off")
sys.exit(1 if failed or checked < 60 else 0)
PY
  ;;
readers)
  require_tools python3 Rscript
  # Debian's python3-pandas is for the system's python3, which another on the
  # PATH (a pyenv) may hide.
  python=
  for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import pandas' 2> /dev/null; then
      python=$candidate
      break
    fi
  done
  [ -n "$python" ] || missing_tool python3-pandas "the test of pandas' reading"
  # A discrete character beside a measured one.
  printf 'species,length,colour\n' > "$work/two.csv"
  for s in a b c; do
    for v in 1 2 3; do
      case $s in a) x=$v ;; b) x=$((v + 3)) ;; c) x=$((v + 10)) ;; esac
      printf '%s,%s.5,%s\n' "$s" "$x" "$([ $s = c ] && echo red || echo blue)" >> "$work/two.csv"
    done
  done
  "${emulator[@]}" "$exe" weigh "$work/two.csv" --format json --pairs -o "$work/two.json" \
    --pairs-csv "$work/pairs.csv" --species-csv "$work/species.csv" ||
    { echo "FAILED: taxweight weigh"; exit 1; }
  "${emulator[@]}" "$exe" weigh "$work/two.csv" --format csv --decimal-comma -o "$work/table2.csv" \
    --pairs --pairs-csv "$work/pairs2.csv" || { echo "FAILED: taxweight weigh --decimal-comma"; exit 1; }
  "$python" - "$work" <<'PY' || exit 1
import json, sys
import pandas as pd
work = sys.argv[1]
records = json.load(open(f"{work}/two.json"))
assert len({tuple(r) for r in records}) == 1, "the records' keys differ"
means = pd.json_normalize(records, record_path="means", meta=["character"])
assert list(means["character"]) == ["length"] * 3, means
assert list(means["n"]) == [3, 3, 3], means
pairs = pd.json_normalize(records, record_path="pairs", meta=["character"])
assert len(pairs) == 3 and pairs["differ"].dtype == bool, pairs
assert (pairs["lwr"] < pairs["difference"]).all() and (pairs["difference"] < pairs["upr"]).all()
table = pd.json_normalize(records)
assert table["p"].notna().tolist() == [True, False], table["p"]
print("pandas read the JSON")
PY
  Rscript - "$work" <<'R' || { echo "FAILED: R read.csv"; exit 1; }
work <- commandArgs(TRUE)[1]
pairs <- read.csv(file.path(work, "pairs.csv"))
stopifnot(nrow(pairs) == 3, is.logical(pairs$differ), is.numeric(pairs$p_adj),
          all(pairs$lwr < pairs$difference & pairs$difference < pairs$upr))
species <- read.csv(file.path(work, "species.csv"))
stopifnot(nrow(species) == 3, all(species$n == 3), abs(species$mean[3] - 12.5) < 1e-12,
          all(abs(species$sd - 1) < 1e-12))
pairs2 <- read.csv2(file.path(work, "pairs2.csv"))
stopifnot(isTRUE(all.equal(pairs2$p_adj, pairs$p_adj)), is.logical(pairs2$differ))
table2 <- read.csv2(file.path(work, "table2.csv"))
stopifnot(is.numeric(table2$F), is.na(table2$F[2]), table2$df_within[1] == 6)
cat("R read the CSV\n")
R
  ;;
*) echo "no group $group"; exit 1 ;;
esac
