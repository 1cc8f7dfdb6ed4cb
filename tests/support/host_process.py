"""What the scripts that drive real hosts share: their verdicts (exit 1 for a
failure, 77 for a skip, which ctest counts as skipped), the child processes
they start and stop, and a private mount for the files with fixed names that
a host shares with every other (JACK's /dev/shm, Audacity's pipes in /tmp)."""
import os
import shutil
import signal
import subprocess
import sys

children = []


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def skip(message):
    print("SKIP: " + message, flush=True)
    sys.exit(77)


def begin(tools, work):
    """Skips when one of `tools` is not installed; otherwise empties the work
    folder `work` and gives the environment for the hosts, without any
    preloaded library (a sanitizer's runtime is no host's business)."""
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        skip("not installed: " + " ".join(missing))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def start(args, **kw):
    process = subprocess.Popen(args, **kw)
    children.append(process)
    return process


def stop(process, timeout=5):
    """Politely first: a JACK server killed outright leaves its files behind."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def stop_all():
    """The last started first, so clients go before the server they joined."""
    for process in reversed(children):
        stop(process)
    children.clear()


def rerun_with_private(mount_point):
    """Runs the calling script again in a mount namespace with a tmpfs of its
    own at `mount_point`; returns at once when it already runs there, or
    where that cannot be done (not root, no unshare)."""
    flag = "ZALT_PRIVATE_" + mount_point.strip("/").replace("/", "_").upper()
    if os.environ.get(flag) or os.geteuid() != 0 or not shutil.which("unshare"):
        return
    env = dict(os.environ, **{flag: "1"})
    command = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
               'mount -t tmpfs tmpfs %s && exec "$@"' % mount_point, "sh", sys.executable] + sys.argv
    sys.exit(subprocess.run(command, env=env).returncode)


def run(main, private_mount):
    """Runs the script's `main` in a private mount, stopping every child
    however it ends (a SIGTERM from ctest's time-out included)."""
    rerun_with_private(private_mount)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        main()
    finally:
        stop_all()
