"""Command line of the simulator: /usr/bin/python3 tools/kolvsim ..."""
import os
import sys

if __package__ in (None, ""):
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from kolvsim.cli import main
else:
    from .cli import main

sys.exit(main())
