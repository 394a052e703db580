#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# `pellanor --demo` on a fresh data folder, offscreen: it makes the demo home,
# starts pellanor-sim on it and opens the window; a second `--demo` only
# brings the first forward and leaves the simulator alone; SIGTERM ends the
# program and its simulator, and nothing of either is left.
# usage: demo_run_test.sh PELLANOR
set -euo pipefail
program=$1

data=$(mktemp -d)
pellanor_pid=""
cleanup() {
  [[ -n $pellanor_pid ]] && kill -KILL "$pellanor_pid" 2>/dev/null
  rm -rf "$data"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -f $home/sim.log ]] && sed 's/^/sim.log: /' "$home/sim.log" >&2
  exit 1
}

mkdir "$data/tmp"
export QT_QPA_PLATFORM=offscreen XDG_DATA_HOME=$data TMPDIR=$data/tmp
unset PELLANOR_HOME PELLANOR_DEMO_HOME
home=$data/pellanor-demo

"$program" --demo &
pellanor_pid=$!
for _ in $(seq 300); do
  [[ -s $home/sim.pid ]] && break
  kill -0 "$pellanor_pid" 2>/dev/null || fail "pellanor --demo ended before its simulator ran"
  sleep 0.1
done
[[ -s $home/sim.pid ]] || fail "no simulator was started"
sim_pid=$(<"$home/sim.pid")
tr '\0' ' ' <"/proc/$sim_pid/cmdline" | grep -qF -- "pellanor-sim --link $home/modem --http $(<"$home/sim-http-port") " ||
  fail "process $sim_pid is not the home's simulator"
[[ -e $home/modem ]] || fail "the simulator's pseudo-terminal is not linked as $home/modem"
for symbol in ALDR BRKN CRSW DNMR ELMW FARN GLEN HLTN IVRY JUNO; do
  [[ -s $home/prices/$symbol.CSV ]] || fail "the demo home has no price file for $symbol"
done
for file in pellanor.INI DAILY.TPL HISTORY.TPL sim-password; do
  [[ -s $home/$file ]] || fail "the demo home has no $file"
done

# The second start finds the first one's window by the lock it holds in
# TMPDIR, and the running simulator.
for _ in $(seq 300); do
  compgen -G "$TMPDIR/pellanor-*.lock" >/dev/null && break
  sleep 0.1
done
compgen -G "$TMPDIR/pellanor-*.lock" >/dev/null || fail "the window did not start"
timeout 60 "$program" --demo || fail "a second pellanor --demo failed ($?)"
kill -0 "$sim_pid" 2>/dev/null || fail "the second start stopped the first one's simulator"
[[ $(<"$home/sim.pid") == "$sim_pid" ]] || fail "the second start started a simulator of its own"

kill -TERM "$pellanor_pid"
status=0
wait "$pellanor_pid" || status=$?
pellanor_pid=""
((status == 128 + 15)) || fail "pellanor ended with $status on SIGTERM"
# The simulator was reaped by pellanor before it ended: no process, no zombie.
if kill -0 "$sim_pid" 2>/dev/null; then fail "pellanor-sim $sim_pid is left"; fi
[[ ! -e $home/sim.pid ]] || fail "sim.pid is left"
echo "made the demo home, shared its simulator and stopped it"
