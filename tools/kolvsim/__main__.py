"""Command line of the simulator: /usr/bin/python3 tools/kolvsim ..."""
import os
import sys

# The process that started us, taken before the slow imports (pymodbus): a
# parent that ends while they run is noticed all the same.
STARTED_BY = os.getppid()

if __package__ in (None, ""):
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from kolvsim.cli import main
else:
    from .cli import main

sys.exit(main(parent=STARTED_BY))
