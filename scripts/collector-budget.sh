#!/usr/bin/env bash
# Holds the agent's resident size to its bound while one server's data collector names new
# resources in every poll: runs the e2e name-churn probes (a real zevagent, the test as the
# collector) and fails when any probe's peak reaches the bound. The probes:
#   methods_of_4000_bytes            20 000 method samples per poll, class, method and
#                                    signature of 4 000 bytes each, new every poll, 8 polls
#   locks_of_4096_bytes              8 000 lock samples per poll, every name of 4 096 bytes, 9 polls
#   methods_locks_heap_of_200_bytes  20 000 each of method, lock and heap samples per poll,
#                                    names of 200 bytes, 6 polls (past the types' anchor bound)
#   methods_60000_of_4000_bytes      60 000 method samples per poll, class, method and
#                                    signature of 4 000 bytes each, new every poll, 2 polls
#                                    (732 MB a poll: what one poll holds before it is filed)
#   a_poll_answered_for_90_s         one poll answered for 90 s with method samples of about
#                                    320 bytes, every one new, before its end record (the
#                                    agent may end the exchange sooner, at the poll's bounds)
#   methods_of_a_large_application   20 000 new methods per poll, class, method and signature of
#                                    200 bytes each, every earlier one again, to 60 000 methods
#   methods_churned_for_215_s        20 000 new methods per poll, names of 4 000 bytes, for 215 s;
#                                    the server must keep showing 1 000 of its latest methods
# In every probe the server's PMI tables (ZEVTHRDP, ZEVSERVLT, ZEVDBCONP, ZEVAPP) must keep
# their rows. The large application is what a real server holds, not a collector's churn: its
# peak is printed but not held to the bound.
# Each prints "probe <name>: start <x> MiB, peak <y> MiB, end <z> MiB" and "probe <name>: stop <s> s".
# Usage: collector-budget.sh [build-dir]   (a build with tests/e2e/e2e; build/plain by default).
# ZEV_BUDGET_MIB changes the 600 MiB bound, ZEV_BUDGET_PROBES the gtest filter of the probes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
bound=${ZEV_BUDGET_MIB:-600}
filter=${ZEV_BUDGET_PROBES:-CollectorBoundsCell/CollectorNameChurn.*:CollectorBoundsCell.APollAnsweredWithoutEnd*:CollectorBoundsCell.AServerWhoseNamesKeepChanging*}
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
status=0
ZEV_MSG_PATH=$PWD/messages "$build/tests/e2e/e2e" --gtest_filter="$filter" | tee "$out" || status=1
awk -v bound="$bound" '
    /^probe .*: start .* peak / { seen++; if ($2 != "methods_of_a_large_application:" && $7 + 0 >= bound) { print "over " bound " MiB: " $0; bad = 1 } }
    END { if (!seen) { print "no probe ran"; bad = 1 } exit bad }' "$out" || status=1
exit $status
