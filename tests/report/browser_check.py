#!/usr/bin/env python3
"""The report as a person sees it: velmo test writes the report of the
examples and of one failing bench, and headless Chromium loads it from
file:// as a part author would. The page must list every bench, draw the
failing check red at its time, zoom to it from its link, raise no script
error, and paint something that is not blank.

Usage: browser_check.py VELMO CHROMIUM OUT_DIR BENCH_OR_FOLDER...
Exit status 0 when all of that holds, 1 with the reason when not."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def fail(why):
    print("report in the browser: " + why)
    sys.exit(1)


def chromium(browser, profile, *args):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0", "--window-size=1300,1600",
             "--virtual-time-budget=5000"]
    # Chromium refuses to start as root without this; users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")
    run = subprocess.run([browser] + flags + list(args), capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        fail("chromium exited %d: %s" % (run.returncode, run.stderr[-2000:]))
    console = [l for l in run.stderr.splitlines() if "CONSOLE" in l or "Uncaught" in l]
    if console:
        fail("the page wrote to the console:\n" + "\n".join(console))
    return run.stdout


def png_colours(path):
    """The distinct colours of a PNG screenshot and the share of pixels that
    are not the page's white, read with the standard library alone."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                fail("unexpected PNG format")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    colours, inked = set(), 0
    for line in rows[::4]:
        for x in range(0, stride, channels * 4):
            px = line[x:x + 3]
            colours.add(px)
            inked += px != b"\xff\xff\xff"
    return len(colours), inked / max(1, (height // 4) * (width // 4))


def main():
    if len(sys.argv) < 5:
        fail(__doc__)
    velmo, browser, out = sys.argv[1:4]
    paths = sys.argv[4:]
    report = os.path.join(out, "report")
    shutil.rmtree(report, ignore_errors=True)
    run = subprocess.run([velmo, "test", "--report", report] + paths, capture_output=True, text=True, timeout=600)
    if run.returncode != 1:
        fail("velmo test exited %d, not 1 for the one failing bench:\n%s%s" % (run.returncode, run.stdout, run.stderr))
    benches = re.findall(r"^(?:PASS|FAIL)  (\S+)", run.stdout, re.M)
    wrong = [b for b in benches if b.endswith("counter4_wrong.cir")]
    if len(benches) < 2 or len(wrong) != 1:
        fail("velmo test did not run the examples and the failing bench:\n" + run.stdout)
    page = os.path.join(report, "index.html")

    profile = tempfile.mkdtemp(prefix="velmo-chromium-")
    try:
        dom = chromium(browser, profile, "--dump-dom", "file://" + page)
        listed = re.findall(r'<tr data-bench="([^"]+)"', dom)
        if sorted(listed) != sorted(benches):
            fail("the summary lists %d benches, velmo test ran %d" % (len(listed), len(benches)))
        if "data-errors" in dom:
            fail("the page raised a script error")
        index = benches.index(wrong[0])
        section = dom.split('id="bench-%d"' % index, 1)[-1].split("</section>", 1)[0]
        if not re.search(r'<g class="marker fail" data-line="10" data-time="500000">', section):
            fail("no red marker for the failing check at 500 ns in its bench's waveforms")
        if not re.search(r'<g class="marker pass" data-line="9" data-time="156000">', section):
            fail("no green marker for the passing check at 156 ns")
        rendered = re.search(r'data-rendered="(\d+)"', dom)
        if not rendered or int(rendered.group(1)) < len(benches) - 1:
            fail("the waveforms of the benches were not drawn")
        # Each script the benches ran, its lines marked as they ran.
        scripts = re.findall(r'<section class="script" data-script="([^"]+)">(.*?)</section>', dom, re.S)
        counter = [body for name, body in scripts if name.endswith("/counter4.velmo")]
        if not counter or 'class="ran"' not in counter[0]:
            fail("no coverage of counter4.velmo with the lines that ran marked (%d scripts shown)" % len(scripts))
        ms = re.search(r'data-render-ms="(\d+)"', dom)
        print("report in the browser: %d benches listed, drawn in %s ms" % (len(listed), ms.group(1) if ms else "?"))

        # The failing check's link zooms to it as a click does.
        zoomed = chromium(browser, profile, "--dump-dom", "file://%s#fail-%d-10" % (page, index))
        section = zoomed.split('id="bench-%d"' % index, 1)[-1].split("</section>", 1)[0]
        view = re.search(r'class="wave" data-view="(\d+) (\d+)"', section)
        if not view or not (int(view.group(1)) < 500000 < int(view.group(2))) or int(view.group(2)) - int(view.group(1)) > 200000:
            fail("the failure's link did not zoom to 500 ns: view %s" % (view.groups() if view else None))

        shot = os.path.join(out, "report.png")
        chromium(browser, profile, "--screenshot=" + shot, "file://" + page)
        colours, inked = png_colours(shot)
        if colours < 8 or inked < 0.02:
            fail("the screenshot looks blank: %d colours, %.1f%% of it drawn" % (colours, 100 * inked))
        print("report in the browser: screenshot %s, %d colours, %.1f%% drawn" % (shot, colours, 100 * inked))
    finally:
        shutil.rmtree(profile, ignore_errors=True)


main()
