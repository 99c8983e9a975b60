#!/usr/bin/env bash
# test-summary over logs made as scripts/test makes them: ctest runs of a
# small suite (one test passes, one is skipped, one disabled, one may fail)
# and fuzz target lines. Usage: test_summary_test.sh SUMMARY FIXTURE WORKDIR
set -uo pipefail
summary=$1 fixture=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
for failing in ON OFF; do
  cmake -S "$fixture" -B "$work/$failing" -DFAILING=$failing >/dev/null || exit 1
  (cd "$work/$failing" && ctest >"$work/ctest-$failing.log" 2>&1)
done
ok="fuzz a_fuzz: 1200 executions, coverage 40 edges, no crash"
crash="fuzz b_fuzz: FAILED, see build-fuzz/b_fuzz.log"

status=0
# name | log parts | expected line | expected exit code
check() {
  local name=$1 parts=$2 expected=$3 code=$4 log="$work/$1.log" got rc
  : >"$log"
  for part in $parts; do
    case $part in
      ok-fuzz) echo "$ok" >>"$log" ;;
      crash-fuzz) echo "$crash" >>"$log" ;;
      *) cat "$work/ctest-$part.log" >>"$log" ;;
    esac
  done
  got=$(bash "$summary" "$log")
  rc=$?
  if [[ $got != "$expected" || $rc != "$code" ]]; then
    echo "FAIL $name: got '$got' (exit $rc), expected '$expected' (exit $code)"
    status=1
  else
    echo "ok   $name: $got"
  fi
}

# The skipped test is not a passed one; the disabled one is skipped too.
check clean "OFF" "tests: 1 passed, 0 failed, 2 skipped" 0
# Two builds and the fuzz targets add up.
check clean-twice-and-fuzz "OFF OFF ok-fuzz ok-fuzz" "tests: 4 passed, 0 failed, 4 skipped" 0
check failing "ON" "tests: 1 passed, 1 failed, 2 skipped" 1
check failing-in-one-build "OFF ON ok-fuzz" "tests: 3 passed, 1 failed, 4 skipped" 1
check fuzz-crash "OFF ok-fuzz crash-fuzz" "tests: 2 passed, 1 failed, 2 skipped" 1
check nothing-ran "" "tests: 0 passed, 0 failed, 0 skipped" 0
exit $status
