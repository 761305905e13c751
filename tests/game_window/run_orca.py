"""Runs Orca as /usr/bin/orca does, with two changes a test needs:

- its debug log (where Orca writes each "SPEECH OUTPUT" line it sends to
  speech-dispatcher) goes to LOG line by line, so a reader sees every line
  as soon as it is spoken; Orca's own --debug-file is block-buffered;
- it starts even when another Orca runs for this user (another test's, on
  another display and bus): Orca looks for processes named orca and refuses
  to start beside one.

Usage: run_orca.py LOG"""

import sys

LAUNCHER = "/usr/bin/orca"

log_path = sys.argv[1]
launcher = {"__name__": "orca_launcher", "__file__": LAUNCHER}
with open(LAUNCHER, encoding="utf-8") as source:
    exec(compile(source.read(), LAUNCHER, "exec"), launcher)

from orca import debug  # noqa: E402  (the launcher sets up Orca's path first)

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log_path, "w", buffering=1, encoding="utf-8")
launcher["otherOrcas"] = lambda: []
sys.argv = [LAUNCHER]
sys.exit(launcher["main"]())
