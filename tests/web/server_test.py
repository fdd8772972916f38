"""The web servers' set-ups around the real endpoint: lighttpd as scripts/web-server starts it
(plain HTTP on loopback), and the package's production set-ups as ruxa-web-server starts them,
lighttpd with TLS and busybox httpd, each on a fresh simulated camera with its servers on
loopback alone."""

import base64
import grp
import http.client
import json
import os
import re
import secrets
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import unittest

from selenium.webdriver.common.by import By

from webfixture import (BIN, BUILD, SOURCE, USER, Camera, ServedCamera, chromium, free_port,
                        log_in, wait_for)

SECURITY = {"X-Content-Type-Options": "nosniff",
            "Content-Security-Policy": "default-src 'self'; frame-ancestors 'none'"}
SETUP = os.path.join(SOURCE, "packaging", "web")
PAGE_FILES = (("index.html", "text/html"), ("app.js", "text/javascript"),
              ("app.css", "text/css"), ("icon.svg", "image/svg+xml"))


def request(port, method, path, auth=None, body=None, headers=None, tls=None):
    """One request; `tls` is the SSL context of an HTTPS one."""
    if tls:
        conn = http.client.HTTPSConnection("127.0.0.1", port, timeout=20, context=tls)
    else:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    try:
        h = dict(headers or {})
        if auth:
            h["Authorization"] = "Basic " + base64.b64encode(auth.encode()).decode()
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            h.setdefault("Content-Type", "application/json")
        conn.request(method, path, body=data, headers=h)
        r = conn.getresponse()
        return r.status, dict(r.getheaders()), r.read()
    finally:
        conn.close()


class LighttpdTest(ServedCamera):
    def setUp(self):
        super().setUp()
        self.port = int(self.server.origin.rsplit(":", 1)[1])
        self.user = USER + ":" + self.server.password

    def test_page_and_endpoint_behind_authentication(self):
        for path in ("/", "/app.js", "/api/settings"):
            for auth in (None, USER + ":wrong" + self.server.password):
                status, headers, _ = request(self.port, "GET", path, auth)
                self.assertEqual(status, 401, (path, auth))
                self.assertIn("Basic", headers.get("WWW-Authenticate", ""))
                for name, value in SECURITY.items():
                    self.assertEqual(headers.get(name), value, (path, name))
        # The password file holds a hash, never the password.
        with open(os.path.join(self.tmp, "state", "web-users")) as f:
            self.assertNotIn(self.server.password, f.read())
        for name in ("web-users", "web-password"):
            mode = os.stat(os.path.join(self.tmp, "state", name)).st_mode & 0o777
            self.assertEqual(mode, 0o600, name)

    def test_static_files_with_their_types_and_security_headers(self):
        for path, kind in (("/", "text/html"), ("/app.js", "text/javascript"),
                           ("/app.css", "text/css"), ("/icon.svg", "image/svg+xml")):
            status, headers, body = request(self.port, "GET", path, self.user)
            self.assertEqual(status, 200, path)
            self.assertTrue(headers["Content-Type"].startswith(kind), (path, headers))
            for name, value in SECURITY.items():
                self.assertEqual(headers.get(name), value, (path, name))
        status, _, _ = request(self.port, "GET", "/nothing-here", self.user)
        self.assertEqual(status, 404)

    def test_endpoint_reached_with_path_info_and_the_camera(self):
        status, headers, body = request(self.port, "GET", "/api/settings", self.user)
        self.assertEqual(status, 200)
        doc = json.loads(body)
        etag = headers["ETag"]
        self.assertEqual(etag, '"%s"' % doc["revision"])
        self.assertEqual(doc["od"]["settings"]["interval"]["value"],
                         self.camera.get("od.interval")["od.interval"])
        status, headers, _ = request(self.port, "GET", "/api/no-such-thing", self.user)
        self.assertEqual(status, 404)
        self.assertEqual(headers.get("X-Content-Type-Options"), "nosniff",
                         "one set of security headers, the endpoint's")
        # REMOTE_USER reaches the endpoint: the authenticated user's same-origin change is taken.
        status, _, body = request(self.port, "POST", "/api/settings", self.user, {"od.interval": 6},
                                  {"Origin": self.server.origin, "If-Match": etag})
        self.assertEqual((status, json.loads(body)["ok"]), (200, True), body)
        self.assertEqual(self.camera.engine()["od.interval"], "6")

    def test_listens_on_loopback_only(self):
        self.assertEqual(listening(self.port), ["0100007F"])  # 127.0.0.1 alone, no IPv6 socket


def listening(port):
    """The addresses a socket listens on at `port` (hexadecimal, as /proc/net shows them)."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in f.readlines()[1:]:
                local, state = line.split()[1], line.split()[3]
                address, at = local.split(":")
                if state == "0A" and int(at, 16) == port:
                    found.append(address)
    return found


class ShippedSetUp(unittest.TestCase):
    """A fresh camera with the owner's password set by ruxa-web-passwd, and ruxa-web-server
    started for `server` with a server.conf of its settings (loopback, free ports, this build),
    until the test ends. `installed`: the package's files installed in a scratch prefix, the
    page and the endpoint where the package puts them (server.conf names neither)."""

    server = None
    installed = False

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ruxa-web-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.camera = Camera(self.tmp)
        self.etc = os.path.join(self.camera.root, "etc", "ruxa-web")
        self.setup = SETUP
        if self.installed:
            prefix = os.path.join(self.tmp, "usr")
            done = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, "--component",
                                   "tools"], capture_output=True, text=True, timeout=120)
            if done.returncode != 0:
                raise AssertionError("the package's files did not install (is the whole build "
                                     "made?):\n" + done.stdout + done.stderr)
            self.setup = os.path.join(prefix, "lib", "ruxa-web")
        self.password = secrets.token_urlsafe(12)  # fit for the address bar's user:password@
        self.passwd(USER, self.password)
        self.user = USER + ":" + self.password
        self.state = os.path.join(self.tmp, "state")

    def passwd(self, user, password):
        subprocess.run([os.path.join(self.setup, "ruxa-web-passwd"), "--dir", self.etc, "--group",
                        grp.getgrgid(os.getgid()).gr_name, user], input=password + "\n",
                       text=True, check=True, capture_output=True, timeout=30)

    def start(self, **settings):
        """Starts the server; settings are server.conf's (ports None: a free one each)."""
        for _ in range(5):  # another program may take a free port first
            conf = {"listen": "127.0.0.1", "user": "", "state": self.state,
                    "users": os.path.join(self.etc, "server-users")}
            if not self.installed:
                conf.update(page=os.path.join(SOURCE, "web"),
                            endpoint=os.path.join(BIN, "ruxa-web"))
            conf.update({k: free_port() if v is None else v for k, v in settings.items()})
            path = os.path.join(self.tmp, "server.conf")
            with open(path, "w") as f:
                f.write("# as the owner writes it\n")
                f.writelines("%s = %s\n" % item for item in conf.items())
            log = open(os.path.join(self.tmp, "server.log"), "w+")
            launcher = os.path.join(self.setup, "ruxa-web-server")
            proc = subprocess.Popen([launcher, self.server, path],
                                    env=dict(self.camera.env, PATH="/usr/sbin:/usr/bin:/sbin:/bin"),
                                    stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
            ports = [int(conf[k]) for k in ("https_port", "http_port") if conf.get(k)]
            wait_for("the server", lambda: proc.poll() is not None or all(
                listening(p) for p in ports), 20)
            if proc.poll() is None:
                self.addCleanup(self.stop, proc, log)
                self.proc, self.log, self.conf = proc, log, conf
                log.seek(0)
                return log.read()
            log.seek(0)
            output = log.read()
            log.close()
            if "bind" not in output and "Address already in use" not in output:
                raise AssertionError("ruxa-web-server did not start:\n" + output)
        self.fail("no free port for the server")

    @staticmethod
    def stop(proc, log):
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait(5)
        log.close()

    def assert_secured(self, headers, what):
        for name, value in SECURITY.items():
            self.assertEqual(headers.get(name), value, (what, name, headers))

    def page_in_a_browser(self, url, extra=()):
        """The page as an owner opens it: the password given at the browser's prompt, the form
        filled from the endpoint."""
        driver = chromium(extra=extra)
        self.addCleanup(driver.quit)

        class Owner:
            pass

        owner = Owner()
        owner.url, owner.password = url, self.password
        log_in(driver, owner)
        field = wait_for("the settings form filled in",
                         lambda: driver.find_elements(By.ID, "in-od.interval"), 20)[0]
        wait_for("the camera's value", lambda: field.get_attribute("value") == "4", 20)
        with open(os.path.join(SOURCE, "web", "index.html")) as f:
            title = re.search(r"<title>(.*)</title>", f.read()).group(1)
        self.assertEqual(driver.title, title)
        return driver


class LighttpdTlsTest(ShippedSetUp):
    """lighttpd with TLS, plain HTTP redirecting to it, the endpoint checking the owner itself
    (as it does through sudo) with the package's ruxa-web.conf."""

    server = "lighttpd"

    def setUp(self):
        super().setUp()
        shutil.copy(os.path.join(SETUP, "ruxa-web.conf"), self.etc)
        self.output = self.start(https_port=None, http_port=None, tls_name="camera.test")
        self.https = int(self.conf["https_port"])
        self.http = int(self.conf["http_port"])
        self.cert = os.path.join(self.state, "tls", "cert.pem")
        # Verified: the certificate names the listen address.
        self.tls = ssl.create_default_context(cafile=self.cert)

    def test_key_and_certificate_made_at_the_first_start_and_kept(self):
        tls = os.path.join(self.state, "tls")
        self.assertEqual(os.stat(tls).st_mode & 0o777, 0o700)
        for name in ("key.pem", "cert.pem"):
            self.assertEqual(os.stat(os.path.join(tls, name)).st_mode & 0o777, 0o600, name)
        with open(self.cert, "rb") as f:
            first = f.read()
        text = subprocess.run(["openssl", "x509", "-in", self.cert, "-noout", "-text"],
                              capture_output=True, text=True, check=True).stdout
        self.assertIn("DNS:camera.test, IP Address:127.0.0.1", text)
        self.assertIn("made a key and a self-signed certificate", self.output)
        self.assertRegex(self.output, r"(?i)sha256 fingerprint=([0-9A-F]{2}:){31}[0-9A-F]{2}\n")
        # Started again: the same key and certificate, a browser's exception for them stays.
        self.stop(self.proc, self.log)
        output = self.start(https_port=self.https, http_port=self.http, tls_name="camera.test")
        self.assertNotIn("made a key", output)
        with open(self.cert, "rb") as f:
            self.assertEqual(f.read(), first)
        got, _, _ = request(self.https, "GET", "/", self.user, tls=self.tls)
        self.assertEqual(got, 200)

    def test_every_answer_carries_the_security_headers(self):
        cases = [
            ("GET", "/", None, 401), ("GET", "/app.js", None, 401),
            ("GET", "/api/settings", None, 401),
            ("POST", "/api/settings", USER + ":wrong", 401),
            ("GET", "/", self.user, 200), ("GET", "/app.js", self.user, 200),
            ("GET", "/nothing-here", self.user, 404), ("GET", "/api/settings", self.user, 200),
            ("HEAD", "/api/settings", self.user, 200), ("GET", "/api/nope", self.user, 404),
            ("DELETE", "/api/settings", self.user, 405),
        ]
        for method, path, auth, status in cases:
            got, headers, body = request(self.https, method, path, auth, tls=self.tls)
            self.assertEqual(got, status, (method, path, auth, body))
            self.assert_secured(headers, (method, path))
            if status == 401:
                self.assertEqual(headers["WWW-Authenticate"],
                                 'Basic realm="camera", charset="UTF-8"', path)
            if method == "HEAD":
                self.assertEqual(body, b"")
                _, get_headers, get_body = request(self.https, "GET", path, auth, tls=self.tls)
                self.assertEqual(int(headers["Content-Length"]), len(get_body))
                self.assertEqual(headers["ETag"], get_headers["ETag"])
        # A change from a page of the https origin.
        _, headers, _ = request(self.https, "GET", "/api/settings", self.user, tls=self.tls)
        origin = "https://127.0.0.1:%d" % self.https
        got, headers, body = request(self.https, "POST", "/api/settings", self.user,
                                     {"od.interval": 6},
                                     {"Origin": origin, "If-Match": headers["ETag"]}, tls=self.tls)
        self.assertEqual(got, 200, body)
        self.assert_secured(headers, "POST")
        self.assertEqual(self.camera.engine()["od.interval"], "6")

    def test_plain_http_leads_to_https(self):
        for host, location in (
                (None, "https://127.0.0.1:%d/app.js?a=b" % self.https),
                ("camera.lan:%d" % self.http, "https://camera.lan:%d/app.js?a=b" % self.https),
                ("[fe80::1]", "https://[fe80::1]:%d/app.js?a=b" % self.https)):
            got, headers, _ = request(self.http, "GET", "/app.js?a=b",
                                      headers={"Host": host} if host else None)
            self.assertEqual((got, headers.get("Location")), (308, location), host)
            self.assert_secured(headers, host)
        # No host named: no address to lead to, and nothing served in plain text.
        with socket.create_connection(("127.0.0.1", self.http), timeout=10) as s:
            s.sendall(b"GET / HTTP/1.0\r\n\r\n")
            answer = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        self.assertTrue(answer.startswith(b"HTTP/1.0 403"), answer[:100])

    def test_the_endpoint_checks_the_owner_itself(self):
        # A user the server knows and the endpoint's own users file does not: the page is served,
        # the endpoint is not, whatever REMOTE_USER the server hands it.
        hashed = subprocess.run(["openssl", "passwd", "-6", "-stdin"], input="viewer-pw\n",
                                text=True, capture_output=True, check=True).stdout.strip()
        with open(os.path.join(self.etc, "server-users"), "a") as f:
            f.write("viewer:%s\n" % hashed)
        got, _, _ = request(self.https, "GET", "/app.js", "viewer:viewer-pw", tls=self.tls)
        self.assertEqual(got, 200)
        got, headers, body = request(self.https, "GET", "/api/settings", "viewer:viewer-pw",
                                     tls=self.tls)
        self.assertEqual(got, 401, body)
        self.assertEqual(json.loads(body)["errors"],
                         ["the camera's user name and password are needed"])
        self.assert_secured(headers, "the endpoint's 401")

    def test_listens_where_configured(self):
        self.assertEqual(listening(self.https), ["0100007F"])
        self.assertEqual(listening(self.http), ["0100007F"])

    def test_the_page_over_https(self):
        spki = subprocess.run(
            "openssl x509 -in '%s' -pubkey -noout | openssl pkey -pubin -outform der | "
            "openssl dgst -sha256 -binary | base64" % self.cert, shell=True, check=True,
            capture_output=True, text=True).stdout.strip()
        self.page_in_a_browser("https://127.0.0.1:%d/" % self.https,
                               ("--ignore-certificate-errors-spki-list=" + spki,))


class BusyboxHttpdTest(ShippedSetUp):
    """busybox httpd, as root, with the page and the endpoint under cgi-bin/ruxa/, as the package
    installs them."""

    server = "busybox"
    installed = True

    def setUp(self):
        super().setUp()
        self.start(http_port=None)
        self.port = int(self.conf["http_port"])

    def test_every_answer_of_the_page_and_endpoint_carries_the_security_headers(self):
        for path in ("/", "/cgi-bin/ruxa/", "/cgi-bin/ruxa", "/other/"):
            got, headers, _ = request(self.port, "GET", path, self.user)
            self.assertEqual((got, headers.get("Location")), (302, "/cgi-bin/ruxa/index.html"),
                             path)
            self.assert_secured(headers, path)
        for name, kind in PAGE_FILES:
            path = "/cgi-bin/ruxa/" + name
            got, headers, body = request(self.port, "GET", path, self.user)
            self.assertEqual(got, 200, path)
            self.assertTrue(headers["Content-Type"].startswith(kind), (path, headers))
            self.assert_secured(headers, path)
            with open(os.path.join(SOURCE, "web", name), "rb") as f:
                self.assertEqual(body, f.read(), path)
            got, head, body = request(self.port, "HEAD", path, self.user)
            self.assertEqual((got, body, head["Content-Length"]),
                             (200, b"", headers["Content-Length"]), path)
        for method, path, status in (("GET", "/cgi-bin/ruxa/nothing.js", 404),
                                     ("GET", "/cgi-bin/ruxa/app.js/more", 404),
                                     ("POST", "/cgi-bin/ruxa/index.html", 405),
                                     ("GET", "/cgi-bin/ruxa/api/nope", 404),
                                     ("HEAD", "/cgi-bin/ruxa/api/settings", 200)):
            got, headers, body = request(self.port, method, path, self.user,
                                         {} if method == "POST" else None)
            self.assertEqual(got, status, (method, path, body))
            self.assert_secured(headers, path)
        # busybox checks the password itself, and answers a 401 of its own.
        got, headers, _ = request(self.port, "GET", "/cgi-bin/ruxa/index.html")
        self.assertEqual((got, headers.get("WWW-Authenticate")), (401, 'Basic realm="camera"'))

    def test_the_page_reaches_the_endpoint_beside_it(self):
        path = "/cgi-bin/ruxa/api/settings"
        got, headers, body = request(self.port, "GET", path, self.user)
        self.assertEqual(got, 200)
        self.assertEqual(headers["ETag"], '"%s"' % json.loads(body)["revision"])
        change = {"od.interval": 6, "ta.gcRegionSens": 70}
        origin = {"Origin": "http://127.0.0.1:%d" % self.port, "If-Match": headers["ETag"]}
        got, _, _ = request(self.port, "POST", path, None, change, origin)
        self.assertEqual(got, 401)
        self.assertEqual(self.camera.get("od.interval"), {"od.interval": 4})
        got, headers, body = request(self.port, "POST", path, self.user, change, origin)
        self.assertEqual(got, 200, body)
        self.assert_secured(headers, "POST")
        self.assertEqual(json.loads(body)["changes"],
                         [{"key": "od.interval", "old": 4, "new": 6},
                          {"key": "ta.gcRegionSens", "old": 50, "new": 70}])
        self.assertEqual(self.camera.get("od.interval", "ta.gcRegionSens"),
                         {"od.interval": 6, "ta.gcRegionSens": 70})

    def test_listens_where_configured(self):
        self.assertEqual(listening(self.port), ["0100007F"])

    def test_the_page_in_a_browser(self):
        driver = self.page_in_a_browser("http://127.0.0.1:%d/" % self.port)
        self.assertTrue(driver.current_url.endswith("/cgi-bin/ruxa/index.html"), driver.current_url)


class SudoRuleTest(unittest.TestCase):
    def test_keeps_what_the_endpoint_reads_but_remote_user(self):
        with open(os.path.join(SETUP, "sudoers")) as f:
            kept = set(re.search(r'env_keep = "([^"]*)"', f.read()).group(1).split())
        with open(os.path.join(SOURCE, "packages/apps/RuxaManager/web/WebHttp.cpp")) as f:
            read = set(re.findall(r'env\("([A-Z_]+)"\)', f.read()))
        self.assertIn("HTTP_AUTHORIZATION", read)
        self.assertEqual(read - kept, {"REMOTE_USER"})
        if shutil.which("visudo"):
            subprocess.run(["visudo", "-c", "-f", os.path.join(SETUP, "sudoers")], check=True,
                           capture_output=True)


if __name__ == "__main__":
    unittest.main()
