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
exec build/demo/agent/core/zevagent "$@"
