#!/usr/bin/env bash
# orvane-decode over folders: --recursive, --jobs, the JSON Lines of --report with each file's
# status, --output-dir and its reruns, the exit statuses, --stamp and --timeline on a folder, and
# GNU parallel spreading a file list over jobs with a failed file retried.
#   folders_test.sh ORVANE_DECODE MAKE_LTC_WAV
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
make_wav=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# A shoot: two cards of takes, a silent file, notes and a hidden file that are no media.
mkdir -p shoot/card1 shoot/card2/sub
for i in 1 2 3; do "$make_wav" "shoot/card1/take$i.wav" 48000 25 4 start=10:0$i:00:00 >/dev/null; done
for i in 4 5; do "$make_wav" "shoot/card2/sub/take$i.wav" 48000 29.97 4 df >/dev/null; done
ffmpeg -nostdin -loglevel error -y -f lavfi -i anullsrc=r=48000:cl=mono -t 1 -c:a pcm_s16le shoot/card2/room.wav
echo "slate notes" >shoot/card1/notes.txt
cp shoot/card1/take1.wav shoot/card1/.hidden.wav

# JSON Lines, one report a file in name order, each with its status; the notes passed by.
"$decode" -R --report --json shoot >all.json 2>err.txt
check "recursive: exit 1 (one file without LTC)" test $? -eq 1
check "recursive: files and statuses" python3 - all.json <<'PY'
import json, sys
rows = [json.loads(l)["report"] for l in open(sys.argv[1])]
got = [(r["file"], r["status"]) for r in rows]
want = [("shoot/card1/take1.wav", "ok"), ("shoot/card1/take2.wav", "ok"), ("shoot/card1/take3.wav", "ok"),
        ("shoot/card2/room.wav", "no_ltc"), ("shoot/card2/sub/take4.wav", "ok"), ("shoot/card2/sub/take5.wav", "ok")]
assert got == want, got
PY
check "recursive: nothing said of the notes" test ! -s err.txt
# The same, one file at a time: the same lines.
"$decode" -R --jobs 1 --report --json shoot >one.json 2>/dev/null
check "jobs 1: the same output" cmp -s all.json one.json
# Every file with LTC: 0. A file that cannot be read: 2, with its status and message.
"$decode" -R --report --json shoot/card1 >/dev/null
check "all with LTC: exit 0" test $? -eq 0
head -c 100 shoot/card1/take1.wav >shoot/card1/broken.wav
"$decode" -R -J 3 --report --json shoot/card1 >broken.json 2>err.txt
check "a broken file: exit 2" test $? -eq 2
check "a broken file: its status" python3 -c '
import json, sys
rows = {json.loads(l)["report"]["file"]: json.loads(l)["report"] for l in open(sys.argv[1])}
b = rows["shoot/card1/broken.wav"]
sys.exit(0 if b["status"] == "error" and b["error"] and rows["shoot/card1/take3.wav"]["status"] == "ok" else 1)' broken.json
check "a broken file: said" grep -q 'broken.wav: ' err.txt
rm shoot/card1/broken.wav
# A folder without --recursive is said to be one.
"$decode" shoot 2>err.txt
check "folder without -R: exit 2" test $? -eq 2

# --output-dir: a report per input at its path under the folder; a rerun decodes nothing and
# rewrites nothing; a changed input is done again.
"$decode" -R --output-dir out shoot >out.txt
check "output-dir: exit 1" test $? -eq 1
check "output-dir: said" grep -qx '# 6 inputs: 6 written, 0 up to date, 1 without LTC, 0 failed' out.txt
check "output-dir: paths" test -s out/card1/take1.wav.json -a -s out/card2/sub/take5.wav.json -a -s out/card2/room.wav.json
check "output-dir: the report" python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["report"]
sys.exit(0 if r["status"] == "ok" and r["ltc_time_reference"] == 36060 * 48000 and r["input"]["size"] > 0 else 1)' out/card1/take1.wav.json
touch -d '2020-01-01' out/card1/take1.wav.json
"$decode" -R --output-dir out shoot >out.txt
check "rerun: nothing done" grep -qx '# 6 inputs: 0 written, 6 up to date, 1 without LTC, 0 failed' out.txt
check "rerun: not rewritten" test "$(stat -c %Y out/card1/take1.wav.json)" = "$(date -d 2020-01-01 +%s)"
touch shoot/card1/take1.wav
"$decode" -R --output-dir out shoot >out.txt
check "a changed input: done again" grep -qx '# 6 inputs: 1 written, 5 up to date, 1 without LTC, 0 failed' out.txt
check "no temporary files left" test -z "$(find out -name '.*')"

# --stamp and --timeline on a folder.
cp -r shoot/card1 card1copy
"$decode" -R --stamp card1copy >out.txt
check "stamp a folder: three stamped" test "$(grep -c ': stamped ' out.txt)" -eq 3
"$decode" -R --timeline day.edl shoot/card1 >out.txt
check "timeline of a folder" grep -q '3 files on 1 tracks at 25 fps NDF' out.txt

# GNU parallel over a list, a job a file, with a job log: a file missing at first fails (exit 2)
# and is retried once it is there.
if command -v parallel >/dev/null; then
    # (A file without LTC would exit 1, and a retry give it 1 again.)
    find shoot -name 'take*.wav' | sort >list.txt
    echo "late/take9.wav" >>list.txt
    parallel --will-cite --joblog jobs.log -j 2 "'$decode' --output-dir pout {}" :::: list.txt >/dev/null 2>&1
    check "parallel: exit 2 for the missing file" test $? -ge 1
    check "parallel: job log exit codes" python3 - jobs.log <<'PY'
import sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])][1:]
codes = {r[-1].rsplit(" ", 1)[-1].strip("'"): int(r[6]) for r in rows}
assert codes["late/take9.wav"] == 2, codes
assert all(c == 0 for f, c in codes.items() if f != "late/take9.wav"), codes
PY
    mkdir late
    "$make_wav" late/take9.wav 48000 25 4 >/dev/null
    parallel --will-cite --joblog jobs.log --resume-failed -j 2 "'$decode' --output-dir pout {}" :::: list.txt >/dev/null 2>&1
    check "parallel: the retry succeeds" test $? -eq 0
    check "parallel: every output" test "$(find pout -name '*.json' | wc -l)" -eq 6
else
    echo "SKIPPED: GNU parallel is not installed"
fi

check_summary
