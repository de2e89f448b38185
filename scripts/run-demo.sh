#!/usr/bin/env bash
# Builds zevagent and runs it against the simulated WebSphere installation in sim/.
# Stop it with Ctrl-C (SIGINT) or SIGTERM.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$PWD/build/.ccache}
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_TESTS=OFF -DZEV_BENCH=OFF
cmake --build build/demo -j "$(nproc)"
export ZEV_MSG_PATH=$PWD/messages
export VUAXO_LOG_PATH=${VUAXO_LOG_PATH:-$PWD/build/demo/logs}
mkdir -p "$VUAXO_LOG_PATH"
# The parameter file names the simulated trees relative to the folder they are staged in.
root=$PWD
export TELVORHOME=${TELVORHOME:-$root/build/demo/sim/home}
cd build/demo/sim
if [ "$#" -eq 0 ]; then set -- "$root/sim/zev.xml"; fi
exec "$root/build/demo/agent/core/zevagent" "$@"
