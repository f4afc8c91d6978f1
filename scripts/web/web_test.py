#!/usr/bin/env python3
"""Drives the browser build in headless Chromium from a local server and checks what a player
would: the home screen renders, a real touch starts play and the HUD shows, the autoplay wins a
stage, a reload keeps the progress, the page starts offline from its cache, and the console
shows no error. Screenshots go to OUT (default build/web-test). Every wait is bounded."""
import json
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
OUT = os.environ.get("HOPSCAPE_WEB_TEST_OUT", os.path.join(ROOT, "build", "web-test"))
W, H = 1280, 720
# Console scripts the page runs (?script=NAME): each answer is one JSON line on the console.
SCRIPTS = {
    # Home, then the test touches the screen; play must have started by the third answer.
    # Home, then the test touches the screen (again if play has not started 2 s later); the
    # play flag is polled each second, then the panels are looked at.
    "play.txt": "wait 4\nget GameManager.isPlayGame\n"
                + "wait 1\nget GameManager.isPlayGame\n" * 8
                + "find PanelGamePlay\nfind PanelHome\n",
    # A write the test leaves the page right after, before the flush timer could run.
    "write.txt": "wait 4\nstore set WebTestMark int 7\n",
    # After a reload: what the store kept.
    "progress.txt": "wait 4\nstore get CheckPointPlayer\nget InfoPlayer.CheckPointPlayer\n"
                    "store get WebTestMark\n",
}

passed, failed = [], []


def check(name, ok, detail=""):
    (passed if ok else failed).append(name)
    print(f"web-test: {'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}",
          flush=True)
    return ok


def answers(browser, since, count, timeout):
    """The first `count` console answers ({"ok":...} lines) after `since`."""
    deadline = time.monotonic() + timeout
    while True:
        found = [json.loads(t) for _, _, t in browser.console_lines(since)
                 if t.startswith('{"') and '"ok":' in t]
        if len(found) >= count or time.monotonic() > deadline:
            return found[:count]
        time.sleep(0.1)


def no_ports():
    """No emscripten port (a library emcc downloads itself) is asked for or was fetched."""
    import re
    with open(os.path.join(SITE, "build.ninja")) as f:
        asked = sorted(set(re.findall(r"-s ?USE_[A-Z0-9_]+=[1-9]\w*|--use-port=\S+", f.read())))
    ports = [p for p in ("/usr/share/emscripten/cache/ports",
                         os.path.expanduser("~/.emscripten_ports")) if os.path.exists(p)]
    return check("no emscripten port", not asked and not ports, ", ".join(asked + ports))


def main():
    no_ports()
    os.makedirs(OUT, exist_ok=True)
    scripts_dir = os.path.join(SITE, "scripts")
    os.makedirs(scripts_dir, exist_ok=True)
    for name, text in SCRIPTS.items():
        with open(os.path.join(scripts_dir, name), "w") as f:
            f.write(text)
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web", "serve.py"),
                               SITE, "0"], stdout=subprocess.PIPE,
                              env={**os.environ, "HOPSCAPE_SERVE_QUIET": "1"})
    url = server.stdout.readline().decode().strip()
    profile = tempfile.mkdtemp(prefix="hopscape-web-test-")
    browser = cdp.Browser(shutil.which("chromium") or "/usr/bin/chromium", profile, W, H)
    try:
        browser.open_page()
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": W, "height": H, "deviceScaleFactor": 1, "mobile": False})
        browser.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

        # 1. Home renders; a touch in the middle of the screen starts play and shows the HUD.
        since = browser.navigate(url + "index.html?script=play.txt")
        first = browser.wait_console(r"first frame shown (\d+) ms", 90, since)
        check("first frame", first is not None,
              f"{first[0] - since:.1f} s after navigation" if first else "none in 90 s")
        home = answers(browser, since, 2, 60)
        check("home shown, not playing", len(home) == 2 and home[1].get("value") is False,
              json.dumps(home[-1:]))
        shot = browser.screenshot(os.path.join(OUT, "home.png"))
        colours = cdp.colour_count(shot)
        check("home renders", colours >= 200, f"{colours} colours")
        touches, polls = 0, 0
        while True:
            if polls % 2 == 0 and touches < 3:
                browser.touch(W / 2, H * 0.6)
                touches += 1
            polls += 1
            after = answers(browser, since, 2 + 2 * polls, 30)
            if len(after) < 2 + 2 * polls or after[-1].get("value") is True or polls == 8:
                break
        playing = after[-1].get("value") is True
        after = answers(browser, since, 20, 30)
        hud = len(after) == 20 and any(p.get("active") for p in after[18].get("value", []))
        home_gone = len(after) == 20 and not any(p.get("active")
                                                 for p in after[19].get("value", []))
        check("touch starts play", playing, f"after {touches} touch(es)")
        check("HUD shows, home hidden", hud and home_gone, json.dumps(after[18:20])[:300])
        browser.screenshot(os.path.join(OUT, "play.png"))

        # 2. The autoplay wins the first stage in the browser, on the player's save (the attract
        # mode of one map, ?map=N, plays in a store of its own).
        since = browser.navigate(url + "index.html?autoplay")
        won = browser.wait_console(r"map 0 stage 0: (won in [\d.]+ s|failed.*)", 240, since)
        check("autoplay wins a stage", won is not None and won[1].group(1).startswith("won"),
              won[1].group(0) if won else "no outcome in 240 s")
        # Left soon after the win: the save must be in IndexedDB by then.
        time.sleep(0.6)
        browser.screenshot(os.path.join(OUT, "win.png"))

        # 3. A reload keeps the progress, also a write made just before the page went away.
        since = browser.navigate(url + "index.html?script=write.txt")
        wrote = answers(browser, since, 2, 90)
        since = browser.navigate(url + "index.html?script=progress.txt")
        kept = answers(browser, since, 4, 90)
        stored = kept[1].get("value") if len(kept) == 4 else None
        check("reload keeps the progress", isinstance(stored, int) and stored >= 1 and
              kept[2].get("value") == stored, json.dumps(kept[1:3]))
        check("a write just before leaving is kept", len(wrote) == 2 and len(kept) == 4 and
              kept[3].get("value") == 7, json.dumps(kept[3:]))

        # 4. Offline, the page starts from the service worker's cache.
        browser.call("Network.emulateNetworkConditions", {"offline": True, "latency": 0,
                                                          "downloadThroughput": -1,
                                                          "uploadThroughput": -1})
        since = browser.navigate(url + "index.html")
        offline = browser.wait_console(r"first frame shown", 90, since)
        check("starts offline", offline is not None)
        browser.call("Network.emulateNetworkConditions", {"offline": False, "latency": 0,
                                                          "downloadThroughput": -1,
                                                          "uploadThroughput": -1})

        errors = browser.errors()
        check("no console errors", not errors, "; ".join(e[:200] for e in errors[:5]))
    finally:
        with open(os.path.join(OUT, "console.log"), "w") as f:
            for t, level, text in browser.console_lines():
                f.write(f"{level}: {text}\n")
        browser.close()
        server.terminate()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)
    print(f"web-test: {len(passed)} passed, {len(failed)} failed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
