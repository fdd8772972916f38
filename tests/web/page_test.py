"""The settings page in a real browser (headless Chromium) against the real endpoint under
lighttpd, on a fresh simulated camera for each test."""

import base64
import hashlib
import http.server
import json
import os
import subprocess
import tarfile
import threading
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from webfixture import BUILD, SOURCE, ServedCamera, chromium, free_port, log_in, wait_for

# axe-core, checked against the integrity pinned here before it is run in the page.
AXE_VERSION = "4.14.1"
AXE_INTEGRITY = ("sha512-FHfa+lmNjQZfJz1q8wKqIDwC6DExcHt/pkjNQb09a3NPjCKg2rhu5qb2S4r76ASyFNNtu"
                 "FooJpZe37OgudVGtQ==")


def axe_source():
    cache = os.path.join(BUILD, "web-test-cache")
    os.makedirs(cache, exist_ok=True)
    tarball = os.path.join(cache, "axe-core-%s.tgz" % AXE_VERSION)
    if not os.path.exists(tarball):
        subprocess.run(["npm", "pack", "--silent", "--pack-destination", cache,
                        "axe-core@" + AXE_VERSION], check=True, capture_output=True, timeout=120)
    with open(tarball, "rb") as f:
        data = f.read()
    integrity = "sha512-" + base64.b64encode(hashlib.sha512(data).digest()).decode()
    if integrity != AXE_INTEGRITY:
        os.unlink(tarball)  # never reused: the next run fetches it again
        raise AssertionError("axe-core tarball integrity %s, pinned %s" % (integrity, AXE_INTEGRITY))
    with tarfile.open(tarball) as tar:
        return tar.extractfile("package/axe.min.js").read().decode()


class PageTest(ServedCamera):
    @classmethod
    def setUpClass(cls):
        cls.driver = chromium(performance_log=True)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        super().setUp()
        d = self.driver
        # Tabs a previous test opened are closed; this test starts on one blank tab.
        while len(d.window_handles) > 1:
            d.switch_to.window(d.window_handles[-1])
            d.close()
        d.switch_to.window(d.window_handles[0])
        d.get("about:blank")
        d.get_log("browser")

    # --- helpers --------------------------------------------------------------------------

    def open_page(self):
        log_in(self.driver, self.server)
        self.driver.get(self.server.url)
        self.settle()
        wait_for("the settings form", lambda: self.driver.find_elements(By.ID, "in-od.interval"))

    def settle(self):
        """Waits until the page has no request in flight."""
        wait_for("the page's requests", lambda: self.driver.execute_script(
            "return document.documentElement.dataset.pending === '0'"))

    def field(self, key):
        return self.driver.find_element(By.ID, "in-" + key)

    def shown(self):
        return self.driver.execute_script(
            "const o = {}; for (const e of document.querySelectorAll('[data-key]')) "
            "o[e.dataset.key] = e.value; return o;")

    def type_into(self, key, value):
        f = self.field(key)
        f.clear()
        f.send_keys(str(value))

    def click(self, element_id):
        self.driver.find_element(By.ID, element_id).click()
        self.settle()

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def keys(self, keys):
        ActionChains(self.driver).send_keys(keys).perform()

    def tab_to(self, element_id, limit=120):
        """Moves the focus with the Tab key alone until it reaches the element."""
        for _ in range(limit):
            if self.driver.execute_script("return document.activeElement.id") == element_id:
                return self.driver.switch_to.active_element
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
        self.fail(element_id + " cannot be reached with the Tab key")

    # --- cases ----------------------------------------------------------------------------

    def test_shows_what_ruxacfg_get_says(self):
        self.open_page()
        shown = self.shown()
        values = self.camera.get(*shown.keys())
        self.assertEqual(set(shown), set(values), "every key of get, no other")
        for key, value in values.items():
            self.assertEqual(shown[key], "" if value is None else str(value), key)
        # A null value reads "none"; the states and the fields the states lock.
        self.assertEqual(self.field("od.alarmTimes").get_attribute("placeholder"), "none")
        self.assertEqual(self.text("state-od"), "State: running")
        self.assertEqual(self.text("state-ta"), "State: stopped")
        self.assertEqual(self.text("state-dis"), "State: closed")
        for key, why in (("od.scalingMode", "changes only while it is stopped"),
                         ("dis.suppressSlowMotion", "DIS is closed")):
            f = self.field(key)
            self.assertFalse(f.is_enabled(), key)
            self.assertIn(why, self.text(f.get_attribute("aria-describedby").split()[-1]))
        self.assertTrue(self.field("od.alarmTimes").is_enabled())
        interval = self.field("od.interval")
        self.assertEqual([interval.get_attribute(a) for a in ("type", "min", "max", "step")],
                         ["number", "2", "8", "1"])
        # A range with a hole and a mask choice are lists of what they may take.
        self.assertEqual([o.text for o in Select(self.field("od.output")).options],
                         ["1", "2", "3", "5", "6", "7"])
        self.assertEqual([o.text for o in Select(self.field("od.maskFile")).options],
                         ["none", "vmsk_sample.dat"])
        # The page breaks no rule of its own policy (no inline script or style), fetches nothing
        # that fails.
        self.assertEqual([e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"], [])

    def test_states_and_the_fields_they_lock(self):
        self.camera.sim("viewer", "stop", "OD")
        self.camera.run("ruxactl", "-o")  # opens DIS
        self.open_page()
        self.assertEqual(self.text("state-od"), "State: stopped")
        self.assertEqual(self.text("state-dis"), "State: open")
        self.assertTrue(self.field("od.scalingMode").is_enabled())
        self.assertTrue(self.field("dis.suppressSlowMotion").is_enabled())
        self.assertFalse(self.field("od.alarmTimes").is_enabled())
        self.assertEqual(self.text("why-od.alarmTimes"),
                         "OD is not running; this setting exists only while it runs")
        self.type_into("dis.suppressSlowMotion", 0)
        self.click("apply")
        self.assertEqual(self.camera.get("dis.suppressSlowMotion"), {"dis.suppressSlowMotion": 0})
        self.camera.sim("shutdown")
        self.driver.refresh()
        self.settle()
        self.assertIn("coprocessor is off or idle", self.text("state-od"))
        self.assertFalse(self.field("dis.suppressSlowMotion").is_enabled())

    def test_apply_two_functions_by_keyboard(self):
        self.open_page()
        for key, value in (("od.interval", "6"), ("ta.gcRegionSens", "70")):
            self.tab_to("in-" + key)
            self.keys(Keys.CONTROL + "a" + Keys.NULL + value)
        self.tab_to("preview")
        self.keys(Keys.ENTER)
        self.settle()
        self.assertEqual(self.text("changes").splitlines(),
                         ["od.interval: 4 -> 6", "ta.gcRegionSens: 50 -> 70"])
        self.assertEqual(self.camera.get("od.interval", "ta.gcRegionSens"),
                         {"od.interval": 4, "ta.gcRegionSens": 50}, "a preview changes nothing")
        self.tab_to("apply")
        self.keys(Keys.ENTER)
        self.settle()
        self.assertIn("applied", self.text("result-text"))
        self.assertEqual(self.camera.engine()["od.interval"], "6")  # OD runs: its engine has it
        self.assertEqual(self.camera.setting_file(6)["interval"], "6")
        self.assertEqual(self.camera.setting_file(7)["gcRegionSens"], "70")
        shown = self.shown()
        self.assertEqual((shown["od.interval"], shown["ta.gcRegionSens"]), ("6", "70"))

    def test_out_of_range_is_marked_and_nothing_changes(self):
        self.open_page()
        before = (self.camera.engine(), self.camera.setting_file(6), self.camera.setting_file(7))
        self.type_into("od.interval", 99)
        self.type_into("ta.gcRegionSens", 70)  # valid, but the change is all or nothing
        self.click("apply")
        f = self.field("od.interval")
        self.assertEqual(f.get_attribute("aria-invalid"), "true")
        self.assertIn("err-od.interval", f.get_attribute("aria-describedby").split())
        self.assertIn("out of range, allowed 2 to 8", self.text("err-od.interval"))
        self.assertIsNone(self.field("ta.gcRegionSens").get_attribute("aria-invalid"))
        self.assertIn("Nothing was changed", self.text("result-text"))
        self.assertEqual(before, (self.camera.engine(), self.camera.setting_file(6),
                                  self.camera.setting_file(7)))

    def test_second_tab_gets_the_conflict_banner(self):
        d = self.driver
        self.open_page()
        first = d.current_window_handle
        d.switch_to.new_window("tab")
        d.get(self.server.url)
        self.settle()
        second = d.current_window_handle
        d.switch_to.window(first)
        self.type_into("od.interval", 6)
        self.click("apply")
        d.switch_to.window(second)
        self.type_into("ta.gcRegionSens", 70)
        self.click("apply")
        self.assertTrue(d.find_element(By.ID, "conflict").is_displayed())
        self.assertEqual(self.camera.get("ta.gcRegionSens"), {"ta.gcRegionSens": 50})
        self.assertEqual(d.execute_script("return document.activeElement.id"), "reload")
        self.click("reload")
        self.assertFalse(d.find_element(By.ID, "conflict").is_displayed())
        self.assertEqual(self.shown()["od.interval"], "6", "the reload shows the first tab's change")
        self.type_into("ta.gcRegionSens", 70)
        self.click("apply")
        self.assertEqual(self.camera.get("ta.gcRegionSens"), {"ta.gcRegionSens": 70})

    def test_mask_uploaded_chosen_and_given_to_the_engine(self):
        with open(os.path.join(self.camera.mask_folder(), "vmsk_sample.dat"), "rb") as f:
            header = bytearray(f.read(128))
        header[0x54:0x58] = (768).to_bytes(4, "little")  # the data size the header declares
        upload = os.path.join(self.tmp, "vmsk_web.dat")
        with open(upload, "wb") as f:
            f.write(header + bytes(range(256)) * 3)  # 768 bytes of mask data
        self.open_page()
        self.driver.find_element(By.ID, "mask-file").send_keys(upload)
        self.click("mask-upload")
        self.assertIn("Uploaded vmsk_web.dat", self.text("mask-status"))
        self.assertIn("vmsk_web.dat VMSK 896", self.text("masks"))
        Select(self.field("od.maskFile")).select_by_visible_text("vmsk_web.dat")
        self.click("apply")
        self.assertEqual(self.text("changes"), "od.maskFile: none -> vmsk_web.dat")
        self.assertEqual(self.camera.engine()["od.maskSize"], "768")
        self.assertEqual(self.camera.get("od.maskFile"), {"od.maskFile": "vmsk_web.dat"})
        # Now chosen: the list says by what, and it cannot be deleted.
        row = self.driver.find_element(By.XPATH, "//tr[td[1]='vmsk_web.dat']")
        self.assertIn("od.maskFile", row.text)
        self.assertFalse(row.find_element(By.TAG_NAME, "button").is_enabled())
        # One chosen by nothing goes, once the user confirms, and is no choice any more.
        self.driver.find_element(By.XPATH, "//tr[td[1]='vvmf_sample.dat']//button").click()
        self.driver.switch_to.alert.accept()
        self.settle()
        self.assertIn("Deleted vvmf_sample.dat", self.text("mask-status"))
        self.assertFalse(os.path.exists(os.path.join(self.camera.mask_folder(), "vvmf_sample.dat")))
        self.assertNotIn("vvmf_sample.dat",
                         [o.text for o in Select(self.field("od.vmfFile")).options])

    def test_export_then_import_round_trip(self):
        d = self.driver
        downloads = os.path.join(self.tmp, "downloads")
        os.mkdir(downloads)
        self.open_page()
        d.execute_cdp_cmd("Browser.setDownloadBehavior",
                          {"behavior": "allow", "downloadPath": downloads})
        self.click("export")
        exported = wait_for("the exported file", lambda: [
            n for n in os.listdir(downloads) if not n.endswith(".crdownload")])
        path = os.path.join(downloads, exported[0])
        with open(path) as f:
            text = f.read()
        self.assertIn("od.interval=4\n", text)
        self.assertIn("ta.gcRegionSens=50\n", text)
        self.camera.run("ruxacfg", "set", "od.interval=7", "ta.gcRegionSens=80")
        d.refresh()
        self.settle()
        d.find_element(By.ID, "import-file").send_keys(path)
        wait_for("the file's lines", lambda: self.field_value("import-text") == text)
        self.click("import-preview")
        changes = self.text("changes").splitlines()
        for line in ("od.interval: 7 -> 4", "ta.gcRegionSens: 80 -> 50"):
            self.assertIn(line, changes)
        self.assertEqual(self.camera.get("od.interval"), {"od.interval": 7})
        self.click("import-apply")
        self.assertEqual(self.camera.get("od.interval", "ta.gcRegionSens"),
                         {"od.interval": 4, "ta.gcRegionSens": 50})
        self.assertEqual(self.camera.run("ruxacfg", "export").stdout, text)

    def field_value(self, element_id):
        return self.driver.find_element(By.ID, element_id).get_attribute("value")

    def test_cross_site_form_post_is_refused(self):
        # Another site on another loopback port, whose page posts a form to the camera at once;
        # the browser holds the camera's credentials, as after a login.
        target = self.server.url + "api/settings"
        page = ('<!doctype html><form id="f" method="POST" enctype="text/plain" action="%s">'
                '<input name=\'{"od.interval": 6, "x": "\' value=\'"}\'></form>'
                '<script>document.getElementById("f").submit()</script>' % target).encode()

        class Evil(http.server.BaseHTTPRequestHandler):
            timeout = 5  # a browser's idle pre-connection never holds the server up

            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        evil = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), Evil)
        evil.daemon_threads = True
        thread = threading.Thread(target=evil.serve_forever, daemon=True)
        thread.start()
        self.addCleanup(lambda: (evil.shutdown(), evil.server_close()))
        d = self.driver
        log_in(d, self.server)
        d.get_log("performance")
        d.get("http://127.0.0.1:%d/" % evil.server_address[1])
        wait_for("the form post's answer", lambda: d.current_url == target)
        self.settle_navigation()
        statuses = [s for s in self.responses() if s[0] == target]
        self.assertEqual(statuses, [(target, 403)])
        self.assertIn('"errors"', d.page_source)
        self.assertEqual(self.camera.get("od.interval"), {"od.interval": 4})

    def settle_navigation(self):
        wait_for("the page to load",
                 lambda: self.driver.execute_script("return document.readyState") == "complete")

    def responses(self):
        """The pages the tab loaded since the last call: (address, status)."""
        out = []
        for entry in self.driver.get_log("performance"):
            msg = json.loads(entry["message"])["message"]
            if msg["method"] == "Network.responseReceived" and msg["params"]["type"] == "Document":
                r = msg["params"]["response"]
                out.append((r["url"], r["status"]))
        return out

    def test_axe_finds_no_violation_wide_and_narrow(self):
        source = axe_source()
        self.open_page()
        # The page with a refused field and a result shown, as a user meets it.
        self.type_into("od.interval", 99)
        self.click("apply")
        for width in (1000, 360):
            self.driver.set_window_size(width, 900)
            self.driver.execute_script(source)
            result = self.driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "axe.run(document).then(r => done(r.violations.map(v => v.id + ': ' + "
                "v.nodes.map(n => n.target.join(' ')).join(', '))), e => done(['error: ' + e]));")
            self.assertEqual(result, [], "width %d" % width)
            # Nothing wider than the screen: no sideways scrolling of the page.
            self.assertLessEqual(self.driver.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth"),
                0, "width %d" % width)
        self.driver.set_window_size(1000, 900)


class PageFilesTest(unittest.TestCase):
    def test_total_size_within_40_kb(self):
        web = os.path.join(SOURCE, "web")
        total = sum(os.path.getsize(os.path.join(web, n)) for n in os.listdir(web))
        self.assertLessEqual(total, 40 * 1024)


if __name__ == "__main__":
    unittest.main()
