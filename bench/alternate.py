#!/usr/bin/env python3
"""Measures commands' wall times in rounds that alternate between them, so
that a change in the machine's load falls on each alike, and prints each
command's median over every run, in seconds, one a line.

Usage: alternate.py [--rounds N] [--runs N] [--shell] -- COMMAND...
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--runs", type=int, default=6, help="runs of each command a round")
    parser.add_argument("--shell", action="store_true", help="run the commands through the shell")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()

    times = [[] for _ in args.commands]
    with tempfile.TemporaryDirectory() as folder:
        export = os.path.join(folder, "round.json")
        for _ in range(args.rounds):
            # A program's exit status does not stop the measuring (PELTRA
            # reports a picture of too many characters with status 1).
            command = ["hyperfine", "-i", "--warmup", "2", "--runs", str(args.runs), "--export-json", export]
            if not args.shell:
                command.append("-N")
            subprocess.run(command + args.commands, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            with open(export) as f:
                for k, result in enumerate(json.load(f)["results"]):
                    times[k].extend(result["times"])
    for series in times:
        print(statistics.median(series))


if __name__ == "__main__":
    sys.exit(main())
