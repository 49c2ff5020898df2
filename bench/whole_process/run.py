#!/usr/bin/env python3
"""Whole-process benchmarks: what a user waits for, timed from the program's start to its exit.

Makes planning projects of 1k, 10k and 100k activities with the program's own generator
(make_project.vqs, run by the program unattended; only those the chosen cases need), then times each
case over several runs and prints its median beside its goal and beside the floor: sqlite3 reading
every row of the same project file.

    bench/whole_process/run.py [--program build/bin/vqQARTA1] [--vs OTHER/vqQARTA1] [--runs 5]
                               [--only "open 1k" --only "reopen" ...]

With --vs, the same cases run with a second build, in turn with the first, and a column gives the
ratio of the medians. Every run gets a private home folder and the offscreen platform.
"""
import argparse
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GENERATOR = os.path.join(HERE, "make_project.vqs")
SCHEDULE_GENERATOR = os.path.join(HERE, "make_schedule_project.vqs")
# Turns of each script loop: enough that the empty loop taken off each side, and the processor clock's
# steps, are small beside the loop itself (with 5M, Lua's division loop came to 0.015-0.03 s and its ratio
# moved threefold from run to run).
LOOPS = 50000000

# The script machine against Lua 5.4: the same loop in both languages. Each language's time is the
# loop's run less the same run with an empty loop body, so start-up counts for neither.
SCRIPT_LOOPS = {
    "locals": ("dim s, i\ns = 0\nfor i = 1 to {n}\n  s = s + (i mod 7) * 3 - 1\nnext\n",
               "local s = 0\nfor i = 1, {n} do\n  s = s + (i % 7) * 3 - 1\nend\n"),
    "globals": ("total = 0\nk = 1\nwhile k <= {n}\n  total = total + (k mod 7) * 3 - 1\n  k = k + 1\nwend\n",
                "total = 0\nk = 1\nwhile k <= {n} do\n  total = total + (k % 7) * 3 - 1\n  k = k + 1\nend\n"),
    "member read/write": (
        "dim a, s, i\na = self.Activities.CreateNewElement()\na.Progress = 0\ns = 0\n"
        "for i = 1 to {n}\n  a.Progress = a.Progress + 1\n  s = s + a.Progress mod 5\nnext\n",
        "local a = {{Progress = 0}}\nlocal s = 0\n"
        "for i = 1, {n} do\n  a.Progress = a.Progress + 1\n  s = s + a.Progress % 5\nend\n"),
    "member call": (
        "dim l, s, i\nl = self.Resources.select(false)\nl.Add(3)\ns = 0\n"
        "for i = 1 to {n}\n  s = s + l.at(1)\nnext\n",
        "local l = {{3}}\nfunction l:at(i) return self[i] end\n"
        "local s = 0\nfor i = 1, {n} do\n  s = s + l:at(1)\nend\n"),
    "division": ("dim s, i\ns = 0\nfor i = 1 to {n}\n  s = s + i / 7\nnext\n",
                 "local s = 0\nfor i = 1, {n} do\n  s = s + i / 7\nend\n"),
}
LAST_CPU = 0.0
EMPTY_LOOP = ("dim i\nfor i = 1 to {n}\nnext\n", "for i = 1, {n} do\nend\n")


def run_once(argv, env=None, cwd=None):
    """Wall seconds, peak resident megabytes and processor seconds of one whole process (the processor
    seconds also kept in LAST_CPU: on a busy machine they wander less than the wall clock)."""
    global LAST_CPU
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=env, cwd=cwd)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    LAST_CPU = usage.ru_utime + usage.ru_stime
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(argv[:3])}... ended with {proc.returncode}: {err[-400:]}")
    return wall, usage.ru_maxrss / 1024.0, LAST_CPU


class Program:
    def __init__(self, path, work):
        self.path = os.path.abspath(path)
        self.work = work
        self.home = tempfile.mkdtemp(prefix="home-", dir=work)

    def env(self, **extra):
        env = dict(os.environ)
        env.update(HOME=self.home, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=self.home)
        env.pop("VQ_SHOT_DIR", None)
        env.update(extra)
        return env

    def run(self, args, **extra):
        return run_once([self.path] + args, self.env(**extra), cwd=self.work)


def generate(program, activities, path):
    script = f"n = {activities}\n"
    program.run(["-e", script, "-ef", GENERATOR, "-sa", path, "-q"])


def sqlite_floor(path):
    """Reading every row of the project file, as the sqlite3 tool does."""
    if shutil.which("sqlite3"):
        argv = ["sqlite3", path, "SELECT * FROM items; SELECT * FROM types; SELECT * FROM contents;"]
        return lambda: run_once(argv)
    code = (f"import sqlite3; c = sqlite3.connect({path!r});"
            "[list(c.execute(f'SELECT * FROM {t}')) for t in ('items', 'types', 'contents')]")
    return lambda: run_once([sys.executable, "-c", code])


def median_runs(fn, runs):
    samples = [fn() for _ in range(runs)]
    return tuple(statistics.median(s[k] for s in samples) for k in range(len(samples[0])))


def medians(samples):
    return tuple(statistics.median(s[k] for s in samples) for k in range(len(samples[0])))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "bin", "vqQARTA1"))
    ap.add_argument("--vs", help="a second build of the program, timed side by side")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", action="append",
                    help="run only the cases whose name holds this text (may be given more than once)")
    opts = ap.parse_args()

    work = tempfile.mkdtemp(prefix="vq-whole-")
    try:
        a = Program(opts.program, work)
        b = Program(opts.vs, work) if opts.vs else None
        # Each project is made the first time a chosen case needs it.
        files = {n: os.path.join(work, f"site{n // 1000}k.qvp") for n in (1000, 10000, 100000)}
        sizes = {path: n for n, path in files.items()}

        def project(path):
            if not os.path.exists(path):
                generate(a, sizes[path], path)
            return path

        def item_count(n):
            return sqlite3.connect(files[n]).execute("SELECT count(*) FROM items").fetchone()[0]

        def chosen(name):
            return not opts.only or any(text in name for text in opts.only)
        shots = os.path.join(work, "shots")
        made = os.path.join(work, "made.qvp")
        edited = os.path.join(work, "edited.qvp")

        printed = os.path.join(work, "activities.pdf")

        def print_report_pdf(p):
            # report-pdf-10k: the report "Activities list" of every activity printed to a PDF file.
            if os.path.exists(printed):
                os.remove(printed)
            result = p.run([files[10000], "-e",
                            f'system.PrintReport("Activities list", 0, "{printed}", self.Activities)', "-q"])
            if not os.path.getsize(printed):
                raise RuntimeError("the report printed no PDF")
            return result

        scheduled = {n: os.path.join(work, f"schedule{n // 1000}k.qvp") for n in (10000, 100000)}

        def schedule_project(n, run, **painted):
            # The same project opened and closed, with and without "Calcola programma" between: the
            # difference is the scheduling's share. Given VQ_SHOT_DIR, it is opened to its painted sheet.
            def case(p):
                if not os.path.exists(scheduled[n]):
                    a.run(["-e", f"n = {n}\n", "-ef", SCHEDULE_GENERATOR, "-sa", scheduled[n], "-q"])
                if painted:
                    return p.run([scheduled[n]], **painted)
                return p.run([scheduled[n]] + (["-e", "self.Schedule()"] if run else []) + ["-q"])
            return case

        def reopen_change_save(p):
            shutil.copyfile(files[10000], edited)
            return p.run([edited, "-e", 'self.Activities.at(1).Name = "Changed"', "-s", "-q"])

        cases = [
            # What every case below pays before it does anything: the program and its libraries loaded,
            # the display made, then the end (the version is printed before anything else starts).
            ("start-up floor: load, make the display, end", lambda p: p.run(["--version"]), files[1000],
             "paid by every case"),
            ("open 100k activities and quit", lambda p: p.run([files[100000], "-q"]),
             files[100000], "4x floor, 300 MB"),
            ("open 1k and quit", lambda p: p.run([files[1000], "-q"]), files[1000], "0.1 s"),
            # Started without a project: the start sheet and the empty main window drawn (two PNGs).
            ("start to the painted empty window (PNG)", lambda p: p.run([], VQ_SHOT_DIR=shots), files[1000],
             "0.05 s, 40 MB"),
            ("open 1k to the activities sheet painted (PNG)",
             lambda p: p.run([files[1000]], VQ_SHOT_DIR=shots), files[1000], "0.05 s"),
            ("open 10k to the activities sheet painted (PNG)",
             lambda p: p.run([files[10000]], VQ_SHOT_DIR=shots), files[10000], "0.2 s"),
            ("open 100k to the activities sheet painted (PNG)",
             lambda p: p.run([files[100000]], VQ_SHOT_DIR=shots), files[100000], "4x floor"),
            ("reopen 10k, change one value, save", reopen_change_save, files[10000], "0.2 s"),
            ("make 100k activities by a batch script, save",
             lambda p: p.run(["-e", "n = 100000", "-ef", GENERATOR, "-sa", made, "-q"]), files[100000],
             "3 s, 400 MB"),
            ("report-pdf-10k: open 10k, print a report to PDF", print_report_pdf, files[10000],
             "1.5 s, 150 MB"),
            ("schedule-10k: open 10k linked, quit", schedule_project(10000, False), files[1000],
             "the floor of the next"),
            ("schedule-10k: open 10k linked, schedule, quit", schedule_project(10000, True), files[1000],
             "+ 0.05 s"),
            ("schedule-100k: open 100k linked, quit", schedule_project(100000, False), files[1000],
             "the floor of the next"),
            ("schedule-100k: open 100k linked, schedule, quit", schedule_project(100000, True),
             files[1000], "+ 0.5 s"),
            # Links between a hundred interleaved chains: each task's link rows come far apart in the
            # links' order, and the sheet's link index takes them all.
            ("schedule-100k: open 100k linked to the activities sheet painted (PNG)",
             schedule_project(100000, False, VQ_SHOT_DIR=shots), files[1000], "0.5 s"),
        ]
        print(f"{'case':48} {'median s':>9} {'cpu s':>6} {'peak MB':>8} {'floor s':>8} {'x floor':>8} "
              f"{'vs s':>8} {'ratio':>6} {'vs cpu':>7} {'vs MB':>7}  goal")
        results, results_vs = {}, {}
        for name, fn, floor_file, goal in cases:
            if not chosen(name):
                continue
            project(floor_file)
            floor = median_runs(sqlite_floor(floor_file), opts.runs)[0]
            fn(a)  # warm the file cache
            if b:
                fn(b)
                pairs = [(fn(a), fn(b)) for _ in range(opts.runs)]
                mine, theirs = medians([x[0] for x in pairs]), medians([x[1] for x in pairs])
            else:
                mine, theirs = median_runs(lambda: fn(a), opts.runs), None
            results[name] = mine
            if theirs:
                results_vs[name] = theirs
            vs = (f"{theirs[0]:8.2f} {mine[0] / theirs[0]:6.2f} {theirs[2]:7.2f} {theirs[1]:7.0f}"
                  if theirs else f"{'':8} {'':6} {'':7} {'':7}")
            print(f"{name:48} {mine[0]:9.2f} {mine[2]:6.2f} {mine[1]:8.0f} {floor:8.2f} {mine[0] / floor:8.1f} "
                  f"{vs}  {goal}", flush=True)

        # Memory per item: what 99k activities with their rows add to the open process's peak.
        for label, res in (("", results), ("vs: ", results_vs)):
            big, small = res.get(cases[1][0]), res.get(cases[2][0])
            if big and small:
                items = {n: item_count(n) for n in (1000, 100000)}
                per_item = (big[1] - small[1]) * 1024 * 1024 / (items[100000] - items[1000])
                per_activity = (big[1] - small[1]) * 1024 * 1024 / 99000
                print(f"{label + 'memory per kernel item (open 100k less 1k)':48} {per_item:9.0f} B  "
                      f"({per_activity:.0f} B per activity with its rows; {items[100000]} items)  goal 150 B")

        if chosen("script loop") and shutil.which("lua5.4"):
            def cpu(fn):
                def once():
                    fn()
                    return LAST_CPU, 0.0
                return median_runs(once, opts.runs)[0]

            def loop_time(p, text):
                return cpu(lambda: p.run(["-e", text.format(n=LOOPS), "-q"]))

            def lua_time(text):
                return cpu(lambda: run_once(["lua5.4", "-e", text.format(n=LOOPS)]))

            lua_empty = lua_time(EMPTY_LOOP[1])
            empty = {p: loop_time(p, EMPTY_LOOP[0]) for p in (a, b) if p}
            for name, (mine, lua) in SCRIPT_LOOPS.items():
                t = loop_time(a, mine) - empty[a]
                l = lua_time(lua) - lua_empty
                vs = f"{'':8} {'':6}"
                if b:
                    tb = loop_time(b, mine) - empty[b]
                    vs = f"{tb:8.3f} {t / max(tb, 1e-3):6.2f}"
                print(f"{'script loop / Lua 5.4: ' + name:48} {t:9.3f} {'':8} {l:8.3f} {t / max(l, 1e-3):8.1f}"
                      f" {vs}  2x Lua (processor seconds; the floor column is Lua's)", flush=True)
        print(f"load average {os.getloadavg()[0]:.1f}, {os.cpu_count()} processors")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
