"""What the scripts that drive real hosts share: their verdicts (exit 1 for a
failure, 77 for a skip, which ctest counts as skipped), the child processes
they start and stop, and a private mount for the files with fixed names that
a host shares with every other (JACK's /dev/shm, Audacity's pipes in /tmp)."""
import ctypes
import os
import shutil
import signal
import subprocess
import sys

children = []

# From <sched.h> and <sys/mount.h>.
CLONE_NEWNS = 0x00020000
MS_BIND, MS_REC, MS_PRIVATE = 0x1000, 0x4000, 0x40000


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


def _keep(mount_point):
    """The entries right under `mount_point` that this run needs to see
    through its private mount: those holding the script, its working folder
    and the paths among its arguments (a clone or a build folder may well
    live in /tmp)."""
    paths = [os.path.abspath(sys.argv[0]), os.getcwd()]
    paths += [os.path.abspath(a) for a in sys.argv[1:] if os.path.exists(a)]
    names = set()
    for path in paths:
        relative = os.path.relpath(path, mount_point)
        if relative != "." and not relative.startswith(".."):
            names.add(relative.split(os.sep)[0])
    return sorted(names)


def private_mount(mount_point):
    """Gives this process (and every child it starts later) a mount namespace
    with a tmpfs of its own at `mount_point`, through which the entries the
    run needs (see `_keep`) stay visible. Does nothing where that cannot be
    done (not root, no mount namespaces): the run then shares the machine's
    files, as it would anywhere else. Call it before any thread starts."""
    if os.geteuid() != 0:
        return
    libc = ctypes.CDLL(None, use_errno=True)
    libc.mount.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong, ctypes.c_void_p]

    def mount(source, target, kind, flags):
        if libc.mount(source and os.fsencode(source), os.fsencode(target), kind and os.fsencode(kind), flags,
                      None) != 0:
            error = ctypes.get_errno()
            raise OSError(error, "mount %s on %s: %s" % (source, target, os.strerror(error)))

    keep, cwd = _keep(mount_point), os.getcwd()
    if libc.unshare(CLONE_NEWNS) != 0:
        return
    # Private first, or the mounts below would reach the machine's namespace.
    mount(None, "/", None, MS_REC | MS_PRIVATE)
    # The folder underneath stays reachable through a descriptor opened
    # before the tmpfs covers it.
    below = os.open(mount_point, os.O_PATH | os.O_DIRECTORY)
    try:
        mount("tmpfs", mount_point, "tmpfs", 0)
        for name in keep:
            source = "/proc/self/fd/%d/%s" % (below, name)
            target = os.path.join(mount_point, name)
            if os.path.isdir(source):
                os.mkdir(target)
            else:
                open(target, "w").close()
            mount(source, target, None, MS_BIND | MS_REC)
    finally:
        os.close(below)
    os.chdir(cwd)


def run(main, private_mount_point):
    """Runs the script's `main` in a private mount, stopping every child
    however it ends (a SIGTERM from ctest's time-out included)."""
    private_mount(private_mount_point)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        main()
    finally:
        stop_all()
