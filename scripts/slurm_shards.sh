#!/usr/bin/env bash
# Shares a folder of videos out over a Slurm job array, on a one-machine cluster of its own, and
# checks that every file was done exactly once.
#
# It starts munged, slurmctld and slurmd as the current user in a temporary folder (their own
# sockets, ports, state and logs; nothing of the system's is touched), generates a folder of
# short clips with ffmpeg, lists them, and submits
#
#   sbatch --array=0-3 ... torvix-cli --files-from LIST --shard $SLURM_ARRAY_TASK_ID/4 ...
#
# It waits for the array, then checks that each clip has exactly one output and exactly one
# "done" record in the ledger, that every task ended with 0, and that no temporary output is
# left. Last it compresses the same list in one process (one encode at a time, then as many at
# once as the array has tasks) and prints the three times.
#
# Usage: scripts/slurm_shards.sh [path/to/torvix-cli]   (default: build/test/torvix-cli)
# Environment: TORVIX_SLURM_CLIPS (how many clips, default 24), TORVIX_SLURM_SECONDS (each clip's
# length, default 4), TORVIX_SLURM_KEEP=1 keeps the temporary folder.
# Needs: slurm-wlm and munge (Debian packages), ffmpeg, python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:-$root/build/test/torvix-cli}")
clips=${TORVIX_SLURM_CLIPS:-24}
seconds=${TORVIX_SLURM_SECONDS:-4}
tasks=4

for tool in munged mungekey slurmctld slurmd sbatch squeue sinfo ffmpeg python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "slurm shards: $tool not found (Debian: apt-get install slurm-wlm munge ffmpeg python3)" >&2
    exit 1
  fi
done
if [ ! -x "$cli" ]; then
  echo "slurm shards: $cli is not built (cmake --build build/test --target torvix-cli)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/torvix-slurm.XXXXXX)
chmod 755 "$work"
daemons=()
job=
cleanup() {
  local pid
  # Job steps still running (Ctrl+C, a failed check) would go on writing into $work while it is
  # deleted: the job is cancelled and waited for while the cluster that runs it is still up.
  if [ -n "$job" ]; then
    scancel "$job" 2>/dev/null || true
    for _ in $(seq 1 300); do
      squeue -h -j "$job" 2>/dev/null | grep -q . || break
      sleep 0.1
    done
  fi
  for pid in "${daemons[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${daemons[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -f "$work/munge/munged.pid" ]; then
    kill "$(cat "$work/munge/munged.pid")" 2>/dev/null || true
  fi
  if [ "${TORVIX_SLURM_KEEP:-0}" = 1 ]; then
    echo "slurm shards: kept $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

now() { date +%s.%N; }
say() { echo "slurm shards: $*" >&2; }

# --- the videos ---------------------------------------------------------------------------------
mkdir -p "$work/library/season 1" "$work/library/讲座"
for i in $(seq 1 "$clips"); do
  case $((i % 3)) in
    0) dir="$work/library/season 1" ;;
    1) dir="$work/library/讲座" ;;
    *) dir="$work/library" ;;
  esac
  ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=320x240:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=$((200 + i * 10)):duration=$seconds" \
    -c:v libx264 -preset ultrafast -crf 18 -c:a aac -shortest "$dir/clip $i.mp4"
done
find "$work/library" -name '*.mp4' | sort >"$work/list.txt"
say "$(wc -l <"$work/list.txt") clips of $seconds s in $work/library"

# --- a one-machine cluster ----------------------------------------------------------------------
mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/log"
chmod 700 "$work/munge"
mungekey -c -k "$work/munge/munge.key"
# -f: the temporary folder is not laid out the way munged checks /etc/munge and /run/munge.
munged -f -S "$work/munge/socket" --key-file="$work/munge/munge.key" \
  --log-file="$work/munge/munged.log" --pid-file="$work/munge/munged.pid" \
  --seed-file="$work/munge/munged.seed"

read -r ctld_port slurmd_port < <(python3 - <<'EOF'
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in socks])
EOF
)
user=$(id -un)
cpus=$(nproc)
node_cpus=$((cpus < tasks ? cpus : tasks))
cat >"$work/slurm.conf" <<EOF
ClusterName=torvix
SlurmctldHost=localhost
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
SchedulerType=sched/builtin
NodeName=localhost CPUs=$node_cpus State=UNKNOWN
PartitionName=torvix Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$work/slurm.conf"
slurmctld -D -i -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" -N localhost >"$work/log/slurmd.out" 2>&1 &
daemons+=($!)
for _ in $(seq 1 300); do
  if sinfo -h -o %T 2>/dev/null | grep -qx idle; then break; fi
  sleep 0.1
done
if ! sinfo -h -o %T 2>/dev/null | grep -qx idle; then
  say "the cluster did not come up; its logs:"
  tail -n 20 "$work/log/"*.out "$work/log/"*.log >&2 || true
  exit 1
fi
say "cluster up: slurmctld :$ctld_port, slurmd :$slurmd_port, $node_cpus CPUs"

# --- the array ----------------------------------------------------------------------------------
# The paths come in as arguments, never as text of the script, so no character in them (a quote,
# a "$", a backquote) is ever run by the task's shell.
cat >"$work/task.sh" <<'EOF'
#!/bin/bash
# One part of the list: the task's number is its shard. Arguments: torvix-cli, the work folder,
# the number of shards.
cli=$1 work=$2 tasks=$3
id=$SLURM_ARRAY_TASK_ID
date +%s.%N >"$work/log/task-$id.start"
"$cli" --no-settings --files-from "$work/list.txt" --shard "$id/$tasks" \
  --output-dir "$work/out" --ledger "$work/ledger" --json >"$work/log/task-$id.jsonl"
echo $? >"$work/log/task-$id.status"
date +%s.%N >"$work/log/task-$id.end"
EOF
chmod +x "$work/task.sh"
submitted=$(now)
job=$(sbatch --parsable --array=0-$((tasks - 1)) --cpus-per-task=1 --job-name=torvix \
  --output="$work/log/slurm-%A_%a.out" --chdir="$work" "$work/task.sh" "$cli" "$work" "$tasks")
while squeue -h -j "$job" 2>/dev/null | grep -q .; do
  sleep 0.2
done
finished=$(now)

# --- exactly once -------------------------------------------------------------------------------
failed=0
for id in $(seq 0 $((tasks - 1))); do
  status=$(cat "$work/log/task-$id.status" 2>/dev/null || echo missing)
  if [ "$status" != 0 ]; then
    say "task $id ended with $status:"
    cat "$work/log/slurm-${job}_$id.out" >&2 || true
    failed=1
  fi
done
python3 - "$work" <<'EOF' || failed=1
import glob, json, os, sys
work = sys.argv[1]
sources = [l.rstrip("\n") for l in open(os.path.join(work, "list.txt"), encoding="utf-8")]
done = {}
writers = set()
for f in glob.glob(os.path.join(work, "ledger", "*.jsonl")):
    writers.add(os.path.basename(f))
    for line in open(f, encoding="utf-8"):
        if line.strip():
            r = json.loads(line)
            if r["result"] == "done":
                done.setdefault(r["path"], []).append(r["output"])
outputs = [p for p in glob.glob(os.path.join(work, "out", "**", "*"), recursive=True)
           if os.path.isfile(p)]
bad = []
for s in sources:
    outs = done.get(s, [])
    if len(outs) != 1:
        bad.append(f"{s}: done {len(outs)} times")
    elif not os.path.isfile(outs[0]) or os.path.getsize(outs[0]) == 0:
        bad.append(f"{s}: its output {outs[0]} is missing")
extra = set(done) - set(sources)
partial = [p for p in outputs if ".torvix-part" in os.path.basename(p)]
if extra:
    bad.append(f"done but not listed: {sorted(extra)}")
if partial:
    bad.append(f"temporary outputs left: {partial}")
if len(outputs) != len(sources):
    bad.append(f"{len(outputs)} files in the output folder for {len(sources)} sources")
for b in bad:
    print("slurm shards:", b, file=sys.stderr)
print(f"slurm shards: {len(sources)} files, each done once by {len(writers)} ledger writers"
      if not bad else "slurm shards: NOT exactly once", file=sys.stderr)
sys.exit(1 if bad else 0)
EOF
if [ "$failed" != 0 ]; then
  exit 1
fi
per_task=""
for id in $(seq 0 $((tasks - 1))); do
  n=$(python3 -c "import json,sys; print(sum(1 for l in open(sys.argv[1]) if l.strip() and json.loads(l).get('event') == 'finished'))" "$work/log/task-$id.jsonl" 2>/dev/null || echo "?")
  span=$(python3 -c "import sys; print(f'{float(open(sys.argv[2]).read()) - float(open(sys.argv[1]).read()):.1f}')" "$work/log/task-$id.start" "$work/log/task-$id.end")
  per_task+=" task $id: $n files in $span s;"
done

# --- the same files in one process --------------------------------------------------------------
single_start=$(now)
"$cli" --no-settings --files-from "$work/list.txt" --output-dir "$work/out-one" \
  --ledger "$work/ledger-one" --json >"$work/log/one.jsonl"
single_end=$(now)
# ... and in one process with as many encodes at once as the array had tasks.
jobs_start=$(now)
"$cli" --no-settings --files-from "$work/list.txt" --jobs "$tasks" --output-dir "$work/out-jobs" \
  --ledger "$work/ledger-jobs" --json >"$work/log/jobs.jsonl"
jobs_end=$(now)

python3 - "$submitted" "$finished" "$single_start" "$single_end" "$jobs_start" "$jobs_end" \
  "$clips" "$seconds" "$node_cpus" "$tasks" <<'EOF'
import sys
sub, fin, s0, s1, j0, j1 = map(float, sys.argv[1:7])
clips, seconds, cpus, tasks = sys.argv[7:11]
print(f"slurm shards: {clips} clips of {seconds} s (320x240), {cpus} CPUs for the array")
print(f"slurm shards: {tasks}-task array, submit to last task done: {fin - sub:.1f} s")
print(f"slurm shards: one process, one encode at a time:     {s1 - s0:.1f} s")
print(f"slurm shards: one process, --jobs {tasks}:                  {j1 - j0:.1f} s")
EOF
say "per task:$per_task"
