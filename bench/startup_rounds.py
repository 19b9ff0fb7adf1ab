#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The rounds and the summary of the X start-up benchmark (bench/startup.sh).

  startup_rounds.py run --watch PROGRAM --rounds N --warmup N --log FILE COMMANDS -- WATCH_OPTIONS...
      Runs every command of the file COMMANDS once per round under the
      watcher (x-startup-watch), interleaved, the order turning by one each
      round so that drift meets every command alike. A line of COMMANDS is
      "NAME | OPTIONS | COMMAND": OPTIONS are the watcher's own for that
      command (its --expect pictures), after the shared WATCH_OPTIONS.
      Appends "round=R name=NAME <the watcher's line>" to the log, shows
      progress on stderr and prints a table of the measured rounds.

  startup_rounds.py summary --warmup N --log SETTING=LOG... MONITOR...
      Prints, per window-manager setting and program, the medians [min-max]
      against the floor of the same rounds, each beside its target.
"""
import argparse
import re
import shlex
import statistics
import subprocess
import sys


def ReadCommands(path):
    """[(name, watcher options, command)] of a commands file."""
    commands = []
    for line in open(path):
        if not line.strip() or line.startswith("#"):
            continue
        name, options, command = (part.strip() for part in line.split("|", 2))
        commands.append((name, shlex.split(options), shlex.split(command)))
    return commands


def ReadLog(path, warmup):
    """{name: [fields of each measured round]} of a log."""
    runs = {}
    for line in open(path):
        fields = dict(re.findall(r"(\w+)=(\S+)", line))
        if "name" in fields and int(fields.get("round", 0)) > warmup:
            runs.setdefault(fields["name"], []).append(fields)
    return runs


def Values(runs, key, scale=1.0):
    """The numeric, non-negative values of `key` (-1 means "did not happen")."""
    out = []
    for run in runs:
        try:
            value = float(run[key])
        except (KeyError, ValueError):
            continue
        if value >= 0:
            out.append(value * scale)
    return out


def Spread(values, digits=1):
    if not values:
        return "n/a"
    return f"{statistics.median(values):.{digits}f} [{min(values):.{digits}f}-{max(values):.{digits}f}]"


def Run(args):
    commands = ReadCommands(args.commands)
    with open(args.log, "a") as log:
        for round in range(1, args.warmup + args.rounds + 1):
            turn = (round - 1) % len(commands)
            for name, options, command in commands[turn:] + commands[:turn]:
                argv = [args.watch] + args.watch_options + options + ["--"] + command
                done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                if done.returncode != 0:
                    # The watcher's detail lines, then its reason as the last line.
                    lines = done.stderr.strip().splitlines() or ["the watcher failed"]
                    print("\n".join(lines[:-1]), file=sys.stderr)
                    sys.exit(f"round {round}, {name}: {lines[-1]}")
                line = done.stdout.strip()
                log.write(f"round={round} name={name} {line}\n")
                log.flush()
                kind = "warm-up" if round <= args.warmup else "round"
                print(f"{kind} {round} {name}: {line}", file=sys.stderr)
    runs = ReadLog(args.log, args.warmup)
    print(f"{'':8} {'final_ms':22} {'first_ms':22} {'peak RSS MiB':22} {'Esc to exit ms':20} coverage %")
    for name, _, _ in commands:
        r = runs.get(name, [])
        cover = r[-1].get("cov", "?") if r else "?"
        print(f"{name:8} {Spread(Values(r, 'final_ms')):22} {Spread(Values(r, 'first_ms')):22} "
              f"{Spread(Values(r, 'rss_kb', 1 / 1024)):22} {Spread(Values(r, 'quit_ms')):20} {cover}")


def Summary(args):
    # The canvas of every monitor at 4 bytes a pixel, plus 12 MiB (the
    # windows' pixels live in the server); within 8x the floor on several
    # monitors, 4x on one.
    sizes = [tuple(map(int, re.match(r"(\d+)x(\d+)", m).groups())) for m in args.monitors]
    rssTargetMiB = sum(w * h for w, h in sizes) * 4 / 2**20 + 12
    ratioTarget = 4 if len(sizes) == 1 else 8
    print("\nsummary (medians [min-max])")
    for setting, path in (log.split("=", 1) for log in args.logs):
        runs = ReadLog(path, args.warmup)
        floor = runs.get("floor", [])
        floorFinal = Values(floor, "final_ms")
        for name in ("quorvel", "other"):
            if name not in runs:
                continue
            prog = runs[name]
            final = Values(prog, "final_ms")
            ratio = statistics.median(final) / statistics.median(floorFinal) if final and floorFinal else float("nan")
            ratios = [p / f for p, f in zip(final, floorFinal) if f > 0]
            cpu = Values(prog, "idle_cpu_pct", 100)  # ms of CPU per 10 s
            ended = len(Values(prog, "quit_ms"))
            print(f"window manager {setting}, {name}:")
            print(f"  final_ms     {name} {Spread(final)}  floor {Spread(floorFinal)}")
            print(f"  ratio        {ratio:.1f}x the floor (per round {Spread(ratios)})   target <= {ratioTarget}x")
            print(f"  peak RSS     {Spread(Values(prog, 'rss_kb', 1 / 1024))} MiB   target <= {rssTargetMiB:.1f} MiB")
            print(f"  idle CPU     {Spread(cpu, 2)} ms per 10 s   target < 10")
            print(f"  wake-ups     {Spread(Values(prog, 'idle_wake_per_s'), 2)} /s   target 0")
            print(f"  Esc to exit  {Spread(Values(prog, 'quit_ms'))} ms, {ended}/{len(prog)} ended   target < 20 ms")
            print(f"  coverage     {prog[-1].get('cov', '?')} % of each monitor (last round)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="what", required=True)
    run = sub.add_parser("run")
    run.add_argument("--watch", required=True)
    run.add_argument("-r", "--rounds", type=int, default=7)
    run.add_argument("-w", "--warmup", type=int, default=1)
    run.add_argument("--log", required=True)
    run.add_argument("commands")
    run.add_argument("watch_options", nargs=argparse.REMAINDER)
    summary = sub.add_parser("summary")
    summary.add_argument("--warmup", type=int, default=1)
    summary.add_argument("--log", dest="logs", action="append", required=True)
    summary.add_argument("monitors", nargs="+")
    args = parser.parse_args()
    if args.what == "run":
        args.watch_options = [o for o in args.watch_options if o != "--"]
        Run(args)
    else:
        Summary(args)


if __name__ == "__main__":
    main()
