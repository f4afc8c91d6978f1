#!/usr/bin/env python3
"""Figures of the browser build for docs/performance.md: the download (gzip, as the server
sends it), the time to the first frame from a local server (fresh profile, so nothing cached),
and frames per second at 1280x720 in Chromium's software GL, per map, while the autoplay plays."""
import contextlib
import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SITE = os.path.join(ROOT, "build", "web")
FILES = ["index.html", "page.js", "hopscape.js", "hopscape.wasm", "hopscape.data"]
FPS_JS = """new Promise(done => {
  let n = 0, start = performance.now(), worst = 0, last = start;
  function tick(t) {
    n++; worst = Math.max(worst, t - last); last = t;
    if (t - start < %d) requestAnimationFrame(tick); else done([n * 1000 / (t - start), worst]);
  }
  requestAnimationFrame(tick);
})"""


@contextlib.contextmanager
def fresh_page():
    """A browser with a profile of its own (nothing cached) and a 1280x720 page."""
    profile = tempfile.mkdtemp(prefix="hopscape-measure-")
    b = cdp.Browser(shutil.which("chromium"), profile)
    try:
        b.open_page()
        b.call("Emulation.setDeviceMetricsOverride",
               {"width": 1280, "height": 720, "deviceScaleFactor": 1, "mobile": False})
        yield b
    finally:
        b.close()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    os.makedirs(os.path.join(SITE, "scripts"), exist_ok=True)
    runs = int(os.environ.get("HOPSCAPE_MEASURE_RUNS", "3"))
    seconds = int(os.environ.get("HOPSCAPE_MEASURE_SECONDS", "10"))
    total_raw = total_gz = 0
    print("| file | bytes | gzip |\n|---|---|---|")
    for name in FILES:
        data = open(os.path.join(SITE, name), "rb").read()
        gz = len(gzip.compress(data, 6))
        total_raw += len(data)
        total_gz += gz
        print(f"| {name} | {len(data):,} | {gz:,} |")
    print(f"| total | {total_raw:,} | {total_gz:,} |\n")

    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web", "serve.py"),
                               SITE, "0"], stdout=subprocess.PIPE,
                              env={**os.environ, "HOPSCAPE_SERVE_QUIET": "1"})
    url = server.stdout.readline().decode().strip()
    try:
        firsts = []
        for _ in range(runs):
            with fresh_page() as b:
                since = b.navigate(url + "index.html?nocache")
                hit = b.wait_console(r"first frame shown (\d+) ms", 120, since)
                if hit:
                    firsts.append((hit[0] - since, int(hit[1].group(1))))
        for page_s, main_ms in firsts:
            print(f"first frame: {page_s * 1000:.0f} ms after navigation "
                  f"({main_ms} ms of it after main started)")

        maps = len(glob.glob(os.path.join(ROOT, "content", "templates", "maps", "map*.json")))
        for m in range(maps):
            with fresh_page() as b:
                # The attract mode of one map starts at its first stage in a store of its own.
                since = b.navigate(url + f"index.html?autoplay&map={m}&nocache")
                b.wait_console(r"first frame shown", 120, since)
                time.sleep(6)  # past the loading screen, into play
                fps, worst = b.evaluate(FPS_JS % (seconds * 1000))
                print(f"map {m}: {fps:.1f} fps over {seconds} s, longest frame {worst:.0f} ms")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
