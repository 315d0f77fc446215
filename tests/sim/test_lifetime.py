"""The peers end when the process that started them goes away, so a crashed
test leaves nothing listening."""
import os
import subprocess
import time
import unittest

from peerproc import FAULTPEER, KOLVSIM, PYTHON


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie waiting for its new parent counts as gone.
    try:
        with open("/proc/%d/stat" % pid) as fh:
            return fh.read().split(") ")[1].split()[0] != "Z"
    except OSError:
        return False


class OrphanTest(unittest.TestCase):
    def test_orphans_exit(self):
        for argv in ([PYTHON, KOLVSIM, "--tcp", "0"], [PYTHON, FAULTPEER, "--tcp", "0"]):
            with self.subTest(program=argv[1]):
                # The shell starts the peer in the background and ends a second later.
                cmd = " ".join("'%s'" % a for a in argv) + " >/dev/null 2>&1 & echo $!; sleep 1"
                out = subprocess.run(["/bin/sh", "-c", cmd], capture_output=True, text=True, check=True)
                pid = int(out.stdout.strip())
                deadline = time.monotonic() + 10
                while alive(pid) and time.monotonic() < deadline:
                    time.sleep(0.1)
                if alive(pid):
                    os.kill(pid, 9)
                    self.fail("%s kept running without its parent" % argv[1])


if __name__ == "__main__":
    unittest.main()
