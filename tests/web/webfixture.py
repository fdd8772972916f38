"""What the web tests share: a fresh simulated camera, the settings page and its endpoint served
by scripts/web-server (lighttpd on a free loopback port, a new password each start), and a
headless Chromium logged in as the user.

Every wait is bounded; every server is stopped at the end of its test. The bounds are those of a
loaded two-core machine running the whole suite in parallel (ctest -j): each wait ends as soon as
its condition holds, so a long bound costs nothing when the machine is idle."""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

SOURCE = os.environ.get("RUXA_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("RUXA_BUILD_DIR") or os.path.join(SOURCE, "build")
BIN = os.path.join(BUILD, "bin")
USER = "admin"


# The longest any one wait of a test may take: a page's requests, a server's start, a browser's.
WAIT = float(os.environ.get("RUXA_WEB_WAIT", "60"))


def wait_for(what, check, timeout=WAIT, step=0.05):
    """Polls check() until it returns something true, at most timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        got = check()
        if got:
            return got
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Camera:
    """A fresh simulated camera in a temporary folder, booted, with the given functions running."""

    def __init__(self, tmp, start=("OD",)):
        self.root = os.path.join(tmp, "camera")
        self.env = dict(os.environ, TOLVEK_ROOT=self.root)
        self.sim("init")
        self.run("ruxactl", "-b")
        for func in start:
            self.sim("viewer", "start", func)

    def run(self, tool, *args, check=True):
        return subprocess.run([os.path.join(BIN, tool), *args], env=self.env, check=check,
                              capture_output=True, text=True, timeout=WAIT)

    def sim(self, *args):
        return self.run("ruxa-sim", "--root", self.root, *args).stdout

    def engine(self):
        """What the simulated engine holds now (ruxa-sim show), as a dict of strings."""
        return dict(line.split("=", 1) for line in self.sim("show").splitlines() if "=" in line)

    def setting_file(self, store):
        """A function's setting file as stored (6 OD, 7 TA, 8 FD, 9 DIS)."""
        return dict(line.split("=", 1)
                    for line in self.sim("pref", "dump", str(store)).splitlines() if "=" in line)

    def get(self, *keys):
        return json.loads(self.run("ruxacfg", "get", "--json", *keys).stdout)["values"]

    def mask_folder(self):
        return os.path.join(self.root, "usr/local/tolvek/app/conf/data/ruxa")


class Server:
    """scripts/web-server for one camera, until stop(); `build` holds the bin/ruxa-web it serves."""

    def __init__(self, camera, state, build=BUILD):
        self.state = state
        self.log = open(os.path.join(state, "web-server.log"), "w+")
        self.proc = subprocess.Popen(
            [os.path.join(SOURCE, "scripts/web-server"), build, camera.root, state],
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        address = os.path.join(state, "web-address")
        try:
            wait_for("the web server to answer",
                     lambda: os.path.exists(address) or self.proc.poll() is not None)
        except AssertionError:
            self.stop()
            raise
        if self.proc.poll() is not None:
            self.log.seek(0)
            raise AssertionError("the web server did not start:\n" + self.log.read())
        with open(address) as f:
            self.url = f.read().strip()
        self.origin = self.url.rstrip("/")
        with open(os.path.join(state, "web-password")) as f:
            self.password = f.read().strip()

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(5)
        self.log.close()


class ServedCamera(unittest.TestCase):
    """Each test: its own camera and server, stopped at its end."""

    start_functions = ("OD",)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ruxa-web-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.camera = Camera(self.tmp, self.start_functions)
        self.server = self.serve()

    def serve(self, build=BUILD, name="state"):
        """A server for the camera (another one beside the first takes another `name`)."""
        state = os.path.join(self.tmp, name)
        os.mkdir(state)
        server = Server(self.camera, state, build)
        self.addCleanup(server.stop)
        return server


def chromium(width=1000, height=900, performance_log=False, extra=()):
    """Headless Chromium through Debian's chromedriver, on loopback alone; `extra` are further
    command-line switches."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--no-first-run", "--disable-extensions", "--disable-background-networking",
                "--disable-sync", "--disable-component-update", "--disable-default-apps",
                "--window-size=%d,%d" % (width, height), *extra):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs",
                           {"browser": "ALL", **({"performance": "ALL"} if performance_log else {})})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(WAIT)
    driver.set_script_timeout(WAIT)
    return driver


def viewport(driver, width, height):
    """Gives the tab a viewport of exactly this size, as a screen of it shows the page: a window
    of the size would lose the browser's own bars, and headless Chromium keeps windows at least
    500 pixels wide."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def log_in(driver, server):
    """Logs in as a user does at the browser's password prompt: its authentication cache then
    answers for every later request to the camera, from any tab, downloads included."""
    scheme = server.url.split("://", 1)[0] + "://"
    driver.get(server.url.replace(scheme, scheme + "%s:%s@" % (USER, server.password), 1))
