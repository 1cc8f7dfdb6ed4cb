#!/usr/bin/env python3
"""The host scripts' private mount must not care where the clone lives: a
script inside the very folder it makes private (a clone under /tmp, a build
folder under /dev/shm) still runs, reads its arguments and its working
folder, and leaves its results where they were asked for, while the files
with fixed names at the top of that folder stay private both ways.

Each case puts a stand-in clone (host_process.py and a probe script) and a
stand-in build folder under the mount point and runs the probe there.
usage: private_mount_test.py   (exit 77 = skipped: not root)"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.realpath(__file__))

PROBE = r'''
import os, subprocess, sys
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import host_process

# The markers come by the environment: a path among the arguments is one the
# run needs, and would be let through.
mount_point, work, namespace_file = sys.argv[1:4]
outside_marker, inside_marker = os.environ["PROBE_MARKERS"].split(":")
start_cwd = os.getcwd()

def main():
    problems = []
    if os.readlink("/proc/self/ns/mnt") == open(namespace_file).read():
        print("SHARED")  # no mount namespace could be made here
        return
    if "PROBE" not in open(os.path.realpath(__file__)).read():
        problems.append("its own script is unreadable")
    if os.getcwd() != start_cwd or not os.path.isfile("host_process.py"):
        problems.append("its working folder is gone")
    if open(os.path.join(work, "input")).read() != "input":
        problems.append("the build folder given as an argument is gone")
    if os.path.exists(outside_marker):
        problems.append("the machine's %s shows through" % outside_marker)
    open(inside_marker, "w").close()
    open(os.path.join(work, "result"), "w").write("result")
    # A child started now shares the private view.
    if subprocess.run(["test", "-e", outside_marker]).returncode == 0:
        problems.append("a child process sees the machine's " + outside_marker)
    for p in problems:
        print("PROBLEM: " + p)
    sys.exit(1 if problems else 0)

host_process.run(main, mount_point)
'''


def case(mount_point):
    """Returns a list of what went wrong for `mount_point`, or None when the
    machine cannot make a mount namespace."""
    clone = tempfile.mkdtemp(prefix="zalt-clone-", dir=mount_point)
    build = tempfile.mkdtemp(prefix="zalt-build-", dir=mount_point)
    outside_marker = tempfile.mkstemp(prefix="zalt-outside-", dir=mount_point)[1]
    inside_marker = os.path.join(mount_point, os.path.basename(outside_marker).replace("outside", "inside"))
    try:
        shutil.copy(os.path.join(HERE, "host_process.py"), clone)
        with open(os.path.join(clone, "probe.py"), "w") as f:
            f.write("# PROBE\n" + PROBE)
        with open(os.path.join(build, "input"), "w") as f:
            f.write("input")
        namespace_file = os.path.join(build, "namespace")
        with open(namespace_file, "w") as f:
            f.write(os.readlink("/proc/self/ns/mnt"))
        probe = subprocess.run([sys.executable, "probe.py", mount_point, build, namespace_file], cwd=clone,
                               env=dict(os.environ, PROBE_MARKERS=outside_marker + ":" + inside_marker),
                               capture_output=True, text=True, timeout=60)
        if "SHARED" in probe.stdout:
            return None
        problems = [line for line in probe.stdout.splitlines() if line.startswith("PROBLEM")]
        if probe.returncode != 0 and not problems:
            problems.append("the probe failed (exit %d): %s" % (probe.returncode, probe.stderr.strip()[-300:]))
        if os.path.exists(inside_marker):
            problems.append("the probe's %s reached the machine" % inside_marker)
        if not os.path.exists(os.path.join(build, "result")):
            problems.append("the probe's result in the build folder did not reach the machine")
        return problems
    finally:
        shutil.rmtree(clone, ignore_errors=True)
        shutil.rmtree(build, ignore_errors=True)
        for marker in (outside_marker, inside_marker):
            if os.path.exists(marker):
                os.remove(marker)


def main():
    if os.geteuid() != 0:
        print("SKIP: a private mount needs root")
        sys.exit(77)
    failed = False
    for mount_point in ("/tmp", "/dev/shm"):
        if not os.path.isdir(mount_point):
            continue
        problems = case(mount_point)
        if problems is None:
            print("SKIP: no mount namespace can be made here")
            sys.exit(77)
        for p in problems:
            print("FAIL: %s: %s" % (mount_point, p))
        print("%s: %s" % (mount_point, "FAILED" if problems else "a script living in it runs privately"))
        failed |= bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
