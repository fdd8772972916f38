"""The web servers' set-ups around the real endpoint, over plain HTTP on loopback: lighttpd as
scripts/web-server starts it, and busybox httpd with its configuration."""

import base64
import http.client
import json
import os
import shutil
import socket
import subprocess
import tempfile
import unittest

from webfixture import BIN, SOURCE, USER, Camera, ServedCamera, free_port, wait_for

SECURITY = {"X-Content-Type-Options": "nosniff",
            "Content-Security-Policy": "default-src 'self'; frame-ancestors 'none'"}


def request(port, method, path, auth=None, body=None, headers=None):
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
        listening = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            with open(table) as f:
                for line in f.readlines()[1:]:
                    local, state = line.split()[1], line.split()[3]
                    address, port = local.split(":")
                    if state == "0A" and int(port, 16) == self.port:
                        listening.append(address)
        self.assertEqual(listening, ["0100007F"])  # 127.0.0.1 alone, no IPv6 socket


class BusyboxHttpdTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ruxa-web-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.camera = Camera(self.tmp)
        home = os.path.join(self.tmp, "home")
        os.makedirs(os.path.join(home, "cgi-bin"))
        os.symlink(os.path.join(BIN, "ruxa-web"), os.path.join(home, "cgi-bin", "ruxa-web"))
        self.password = base64.b64encode(os.urandom(12)).decode()
        digest = subprocess.run(["busybox", "httpd", "-m", self.password], check=True,
                                capture_output=True, text=True).stdout.strip()
        with open(os.path.join(SOURCE, "packaging/web/busybox-httpd.conf.in")) as f:
            conf = f.read().replace("@HASH@", digest)
        conf_path = os.path.join(self.tmp, "httpd.conf")
        with open(conf_path, "w") as f:
            f.write(conf)
        env = dict(self.camera.env, PATH=BIN + ":/usr/bin:/bin")
        for _ in range(5):  # another program may take the free port first
            self.port = free_port()
            self.proc = subprocess.Popen(
                ["busybox", "httpd", "-f", "-p", "127.0.0.1:%d" % self.port, "-h", home,
                 "-c", conf_path], env=env, stderr=subprocess.DEVNULL)
            self.addCleanup(self.stop, self.proc)
            if wait_for("busybox httpd", lambda: self.proc.poll() is not None or self.answers(), 5):
                if self.proc.poll() is None:
                    return
        self.fail("busybox httpd did not start")

    def answers(self):
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", self.port)) == 0

    @staticmethod
    def stop(proc):
        if proc.poll() is None:
            proc.terminate()
            proc.wait(10)

    def test_get_and_post_through_the_cgi(self):
        path = "/cgi-bin/ruxa-web/settings"
        user = USER + ":" + self.password
        status, headers, body = request(self.port, "GET", path, user)
        self.assertEqual(status, 200)
        revision = json.loads(body)["revision"]
        self.assertEqual(headers["ETag"], '"%s"' % revision)
        change = {"od.interval": 6, "ta.gcRegionSens": 70}
        origin = {"Origin": "http://127.0.0.1:%d" % self.port, "If-Match": headers["ETag"]}
        status, _, _ = request(self.port, "POST", path, None, change, origin)
        self.assertEqual(status, 401)
        self.assertEqual(self.camera.get("od.interval"), {"od.interval": 4})
        status, headers, body = request(self.port, "POST", path, user, change, origin)
        self.assertEqual(status, 200, body)
        result = json.loads(body)
        self.assertEqual(result["changes"], [{"key": "od.interval", "old": 4, "new": 6},
                                             {"key": "ta.gcRegionSens", "old": 50, "new": 70}])
        self.assertEqual(headers["ETag"], '"%s"' % result["revision"])
        self.assertEqual(self.camera.get("od.interval", "ta.gcRegionSens"),
                         {"od.interval": 6, "ta.gcRegionSens": 70})


if __name__ == "__main__":
    unittest.main()
