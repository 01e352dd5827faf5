#!/usr/bin/env bash
# The stream page's benchmark: Zandrel's chat page for the stream against the reference
# browser-source page, both in headless Chromium, both given the same flood. Installs what is
# missing, builds a release build, and prints one table. Arguments go to stream_page.js (--lines,
# --rounds, --memory-lines, --idle-seconds, --zandrel-settings). Takes about ten minutes.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZANDREL_BENCH=ON >/dev/null
cmake --build "$root/build/bench" -j "$(nproc)" --target zandrel
NODE_PATH=/usr/share/nodejs exec node "$root/bench/e2e/stream_page.js" --zandrel "$root/build/bench/app/zandrel" "$@"
