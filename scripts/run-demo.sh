#!/usr/bin/env bash
# Builds zevagent and runs it against the simulated WebSphere installation in sim/, in
# build/demo/sim with sim/zev.xml (or the parameter file given, named from the caller's folder).
# Stop it with Ctrl-C, SIGTERM or SIGHUP: it leaves no console socket and no process behind, and
# ends as a shell ends for the signal (130, 143, 129). A second run while one is live is refused,
# and so is a run while another process (another checkout's demo) holds the parameter file's
# collector port.
set -euo pipefail
usage() {
    cat <<EOF
usage: $0 [PARAMETER_FILE]
Builds zevagent in build/demo and runs it against the simulated WebSphere installation, with
sim/zev.xml or PARAMETER_FILE (named from the current folder). Stop it with Ctrl-C.
EOF
}
case ${1:-} in -h | --help) usage; exit 0 ;; esac
# A parameter file is named from the caller's folder, and one that is not there, or not a file this
# user can read, is refused before anything is built or started, with what the path is.
if [ $# -gt 0 ]; then
    case $1 in /*) parms=$1 ;; *) parms=$PWD/$1 ;; esac
    refuse() { echo "refused: parameter file $parms $1" >&2; exit 1; }
    if [ -d "$parms" ]; then refuse "is a folder, not a file"
    elif [ -e "$parms" ] && [ ! -f "$parms" ]; then refuse "is not a regular file"
    elif [ ! -e "$parms" ]; then refuse "does not exist"
    elif [ ! -r "$parms" ]; then refuse "cannot be read by this user"
    fi
    set -- "$parms" "${@:2}"
fi
cd "$(dirname "$0")/.."
. scripts/sim-agent.sh
bash scripts/install-deps.sh
# Refused before building, so a live demo's files are not rebuilt under it.
if [ -d build/demo/agent/core ] && [ -e build/demo/agent/core/zevagent ]; then
    sim_agent_setup build/demo || exit 1
fi
sim_port_check "${1:-sim/zev.xml}" || exit 1
export CCACHE_DIR=${CCACHE_DIR:-$PWD/build/.ccache}
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_TESTS=OFF -DZEV_BENCH=OFF
# CMAKE_BUILD_PARALLEL_LEVEL, cmake's own, limits the build's jobs on a shared machine.
cmake --build build/demo -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
[ -n "${SIM_BUILD:-}" ] || sim_agent_setup build/demo || exit 1

sim_agent_stop_on_signals
trap 'sim_agent_stop' EXIT
echo
echo "zevagent console: $ZEV_CONSOLE_SOCKET"
echo "try, in another terminal:"
echo "  $SIM_ZEVCTL --socket $ZEV_CONSOLE_SOCKET TABLES"
echo "stop with Ctrl-C"
echo
sim_agent_start "$@"
status=0
sim_agent_wait || status=$?
trap - EXIT
exit $status
