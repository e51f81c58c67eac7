#!/usr/bin/env bash
# The calculator as a web page, built by Emscripten into build/web/web/factors.html: one file with
# everything in it, to open from disk or to put on any static web host.
#
#   bash scripts/web.sh build   # installs what it needs, builds the page and factors-batch.js
#   bash scripts/web.sh serve   # serves the page on 127.0.0.1 (gzip-compressed when the browser
#                               # accepts it) and prints its address (PORT=8000)
#   bash scripts/web.sh test    # the browser tests and the batch comparison with factors-cli
#   bash scripts/web.sh bench   # the page's and its tools' speed in headless Chromium, and the
#                               # batch entry's time beside the native factors-cli --batch
set -euo pipefail
cd "$(dirname "$0")/.."
page=build/web/web/factors.html

build() {
  bash scripts/install-deps.sh --web
  cmake --preset web >/dev/null
  cmake --build --preset web
  echo "web: $page"
}

case "${1:-}" in
  build)
    build
    ;;
  serve)
    [ -f "$page" ] || build
    exec python3 - "$page" "${PORT:-8000}" <<'PY'
import gzip
import http.server
import sys

page_path, port = sys.argv[1], int(sys.argv[2])
with open(page_path, "rb") as f:
    page = f.read()
# Compressed once: the page is one file that does not change while it is served.
page_gzip = gzip.compress(page, compresslevel=9, mtime=0)


def accepts_gzip(header):
    """Whether an Accept-Encoding value takes gzip: named, or under "*", with a weight above 0."""
    weights = {}
    for item in header.split(","):
        name, _, params = item.strip().partition(";")
        weight = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    weight = float(value)
                except ValueError:
                    weight = 0.0
        weights[name.strip().lower()] = weight
    return weights.get("gzip", weights.get("x-gzip", weights.get("*", 0.0))) > 0


class PageHandler(http.server.BaseHTTPRequestHandler):
    """Answers with the page and nothing else, compressed when the client accepts it."""

    def do_GET(self):
        if self.path not in ("/", "/factors.html"):
            self.send_error(404)
            return
        compressed = accepts_gzip(self.headers.get("Accept-Encoding", ""))
        body = page_gzip if compressed else page
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        if compressed:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


with http.server.ThreadingHTTPServer(("127.0.0.1", port), PageHandler) as server:
    print(f"web: serving the page at http://127.0.0.1:{server.server_address[1]}/factors.html"
          " (Ctrl+C ends)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
PY
    ;;
  test)
    build
    # The batch entry is held to the native factors-cli of the default build.
    cmake --preset default >/dev/null
    cmake --build --preset default --target factors-cli
    CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)} ctest --preset web
    ;;
  bench)
    build
    NODE_PATH=build/web/web/tests/npm/node_modules node web/bench/page_bench.js "$page"
    NODE_PATH=build/web/web/tests/npm/node_modules node web/bench/tools_bench.js "$page"
    # The batch entry beside the native factors-cli of the default build.
    cmake --preset default >/dev/null
    cmake --build --preset default --target factors-cli
    node web/bench/batch_bench.js build/web/web/factors-batch.js build/default/cli/factors-cli
    ;;
  *)
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
