#!/usr/bin/env bash
# Holds the agent's resident size to its bound while console clients ask for a large
# application's methods: runs the e2e probe (a real zevagent, the test as server1's data
# collector, 60 000 methods with class, method and signature of 200 bytes, all named in every
# poll) and fails when a probe with clients reaches the bound. The probes:
#   large_application_polls_alone             the steady polls with no client (printed, not held
#                                             to the bound: it is what filing costs)
#   large_application_16_clients              16 clients ask for the server's ZEVMETHD at once
#                                             and read every row
#   large_application_8_clients_not_reading   8 clients ask the same and never read, for 60 s,
#                                             while other clients are answered
#   large_application_8_clients_printself     8 clients ask for the table's own print of the same
#                                             (FORMAT=PRINTSELF) and read all of it
#   large_application_8_clients_tmpdir_missing
#                                             8 clients ask for the server's ZEVMETHD at once
#                                             after the agent's TMPDIR was taken away
#   large_application_top10_16_clients        16 clients ask for its top 10 methods by cpu_pct
#                                             (PARMA "TOP;COLUMN;cpu_pct;ROWS;10") at once
#   large_application_sorted_16_clients       16 clients ask for all its methods sorted by
#                                             cpu_pct, without ROWS, at once
#   large_application_sorted_whole_run        the whole run of the two above, its polls included
# Each prints "probe <name>: start <x> MiB, peak <y> MiB, end <z> MiB"; for each probe with
# clients the script adds "answers: <name>: <g> MiB over the polls alone" (its peak less the
# polls' peak), what the answers cost beyond filing.
# Usage: console-answers.sh [build-dir]   (a build with tests/e2e/e2e; build/plain by default).
# ZEV_ANSWERS_MIB changes the 600 MiB bound.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
bound=${ZEV_ANSWERS_MIB:-600}
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
status=0
ZEV_MSG_PATH=$PWD/messages "$build/tests/e2e/e2e" \
    --gtest_filter='CollectorBoundsCell.ALargeApplicationsMethodsAnsweredToManyClientsAtOnce' | tee "$out" || status=1
# Besides the bound, what the clients added to the peak of the polls alone.
awk -v bound="$bound" '
    /^probe large_application_.*: start .* peak / {
        seen++
        if ($2 == "large_application_polls_alone:") { polls = $7 + 0; next }
        printf "answers: %s %.1f MiB over the polls alone\n", $2, $7 - polls
        if ($7 + 0 >= bound) { print "over " bound " MiB: " $0; bad = 1 }
    }
    END { if (seen < 5) { print "not every probe ran"; bad = 1 } exit bad }' "$out" || status=1
# Sorted requests, held to the bound over their whole run, polls included.
ZEV_MSG_PATH=$PWD/messages "$build/tests/e2e/e2e" \
    --gtest_filter='CollectorBoundsCell.ALargeApplicationsTopMethodsAskedByManyClientsAtOnce' | tee "$out" || status=1
awk -v bound="$bound" '
    /^probe large_application_(top10|sorted)_.*: start .* peak / {
        seen++
        if ($7 + 0 >= bound) { print "over " bound " MiB: " $0; bad = 1 }
    }
    END { if (seen < 3) { print "not every sorted probe ran"; bad = 1 } exit bad }' "$out" || status=1
exit $status
