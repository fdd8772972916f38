"""The settings page in a real browser (headless Chromium) against the real endpoint under
lighttpd, on a fresh simulated camera for each test; every case at a laptop's width and at a
phone's."""

import base64
import hashlib
import http.server
import json
import os
import re
import stat
import subprocess
import tarfile
import threading
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from webfixture import (BIN, BUILD, SOURCE, ServedCamera, chromium, log_in, viewport,
                        wait_for)

# axe-core, checked against the integrity pinned here before it is run in the page.
AXE_VERSION = "4.14.1"
AXE_INTEGRITY = ("sha512-FHfa+lmNjQZfJz1q8wKqIDwC6DExcHt/pkjNQb09a3NPjCKg2rhu5qb2S4r76ASyFNNtu"
                 "FooJpZe37OgudVGtQ==")
TEMPLATES = "usr/local/tolvek/app/conf/data/ruxa"
SETTINGS = "usr/local/tolvek/app/conf/codec"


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


class PageCases:
    """The cases, at the window size of the test class that takes them in."""

    size = None

    @classmethod
    def setUpClass(cls):
        cls.driver = chromium(*cls.size, performance_log=True)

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
        viewport(d, *self.size)
        d.get("about:blank")
        d.get_log("browser")

    # --- helpers --------------------------------------------------------------------------

    def open_page(self, server=None):
        log_in(self.driver, server or self.server)
        self.driver.get((server or self.server).url)
        self.settle()
        wait_for("the settings form", lambda: self.driver.find_elements(By.ID, "in-fd.threshRatio"))

    def settle(self):
        """Waits until the page has no request in flight."""
        wait_for("the page's requests", lambda: self.driver.execute_script(
            "return document.documentElement.dataset.pending === '0'"))

    def field(self, key):
        return self.driver.find_element(By.ID, "in-" + key)

    def shown(self):
        """Every field's value as the endpoint takes it: a switch as 0 or 1."""
        return self.driver.execute_script(
            "const o = {}; for (const e of document.querySelectorAll('[data-key]')) "
            "o[e.dataset.key] = e.type === 'checkbox' ? (e.checked ? '1' : '0') : e.value; "
            "return o;")

    def edited(self):
        return sorted(self.driver.execute_script(
            "return [...document.querySelectorAll('.changed [data-key]')].map(e => e.dataset.key)"))

    def tick(self, key):
        """Ticks or clears a switch, scrolled clear of the actions at the foot of the screen."""
        f = self.field(key)
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", f)
        f.click()

    def type_into(self, key, value):
        f = self.field(key)
        f.clear()
        f.send_keys(str(value))

    def click(self, element_id, confirm=False):
        self.driver.find_element(By.ID, element_id).click()
        if confirm:
            wait_for("the question", lambda: self.alert())
            self.driver.switch_to.alert.accept()
        self.settle()

    def alert(self):
        try:
            return self.driver.switch_to.alert
        except Exception:
            return None

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def described(self, key):
        """The texts the field's aria-describedby names."""
        ids = self.field(key).get_attribute("aria-describedby").split()
        return [self.driver.find_element(By.ID, i).get_attribute("textContent") for i in ids]

    def page_words(self):
        return self.driver.find_element(By.TAG_NAME, "body").get_attribute("innerText")

    def assert_no_commands_or_codes(self):
        words = self.page_words()
        for pattern in (r"ruxactl", r"ruxacfg", r"\b0x[0-9a-fA-F]+", r"<"):
            self.assertIsNone(re.search(pattern, words), "%s on the page:\n%s" % (pattern, words))

    def keys(self, keys):
        ActionChains(self.driver).send_keys(keys).perform()

    def tab_to(self, element_id, limit=150):
        """Moves the focus with the Tab key alone until it reaches the element."""
        for _ in range(limit):
            if self.driver.execute_script("return document.activeElement.id") == element_id:
                return self.driver.switch_to.active_element
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
        self.fail(element_id + " cannot be reached with the Tab key")

    def document(self):
        return json.loads(self.camera.run("ruxacfg", "show", "--json").stdout)

    # --- cases ----------------------------------------------------------------------------

    def test_peoples_words_for_every_field(self):
        self.open_page()
        shown = self.shown()
        doc = self.document()
        values = self.camera.get(*shown.keys())
        self.assertEqual(set(shown), set(values), "every key of get, no other")
        for key, value in values.items():
            self.assertEqual(shown[key], "" if value is None else str(value), key)
        for func in ("od", "ta", "fd", "dis", "common"):
            for name, s in doc[func]["settings"].items():
                key = func + "." + name
                label = self.driver.find_element(By.CSS_SELECTOR, "label[for='in-%s']" % key).text
                self.assertEqual(label, s["label"] + (" (%s)" % s["unit"] if s["unit"] else ""))
                self.assertIn(s["description"], self.described(key), key)
                f = self.field(key)
                if s.get("switch"):
                    self.assertEqual(f.get_attribute("type"), "checkbox", key)
                    self.assertEqual(f.is_selected(), s["value"] == 1, key)
                elif "choices" in s:
                    self.assertEqual([o.text for o in Select(f).options],
                                     [c["name"] for c in s["choices"]], key)
                    self.assertEqual(Select(f).first_selected_option.text,
                                     [c["name"] for c in s["choices"] if c["value"] == s["value"]][0])
        # A switch is a box to tick, a choice of two things is not.
        self.assertEqual(self.field("fd.verticalFlip").get_attribute("type"), "checkbox")
        self.assertEqual(self.field("ta.alarmMethod").tag_name, "select")
        interval = self.field("od.interval")
        self.assertEqual([interval.get_attribute(a) for a in ("type", "min", "max", "step")],
                         ["number", "2", "8", "1"])
        self.assertIn("2 to 8 frames.", self.described("od.interval"))
        self.assertEqual(self.field("od.alarmTimes").get_attribute("placeholder"), "none")
        self.assertEqual([o.text for o in Select(self.field("od.maskFile")).options],
                         ["none", "vmsk_sample.dat"])
        self.assertEqual(self.text("state-od"), "State: running")
        self.assertEqual(self.text("state-dis"), "State: closed")
        # A locked field names what on this page frees it, never a command.
        self.assertFalse(self.field("dis.suppressSlowMotion").is_enabled())
        self.assertEqual(self.text("why-dis.suppressSlowMotion"),
                         "DIS is closed; open it with “Open DIS” above")
        self.assertIn("“Shut down the coprocessor” above stops it", self.text("why-od.scalingMode"))
        self.assert_no_commands_or_codes()
        # Nothing edited yet; each edit is marked with what the camera holds, and counted.
        self.assertEqual((self.edited(), self.text("apply")), ([], "Apply"))
        self.type_into("od.interval", 6)
        self.tick("fd.verticalFlip")
        Select(self.field("ta.alarmMethod")).select_by_visible_text("Level Alarm")
        self.assertEqual(self.edited(), ["fd.verticalFlip", "od.interval", "ta.alarmMethod"])
        self.assertEqual(self.text("apply"), "Apply 3 changes")
        self.assertIn("Edited; the camera holds 4 frames.", self.described("od.interval"))
        self.assertIn("Edited; the camera holds Trigger Alarm.", self.described("ta.alarmMethod"))
        self.type_into("od.interval", 4)
        self.assertEqual(self.text("apply"), "Apply 2 changes")
        self.click("apply")
        self.assertEqual(self.camera.get("fd.verticalFlip", "ta.alarmMethod", "od.interval"),
                         {"fd.verticalFlip": 1, "ta.alarmMethod": 0, "od.interval": 4})
        self.assertEqual(self.text("changes").splitlines(),
                         ["Alarm method (TA): Trigger Alarm → Level Alarm",
                          "Vertical flip (FD): off → on"])
        self.assertEqual((self.edited(), self.text("apply")), ([], "Apply"))
        # The page breaks no rule of its own policy (no inline script or style), fetches nothing
        # that fails.
        self.assertEqual([e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"], [])

    def test_state_actions_through_the_page(self):
        self.open_page()
        d = self.driver
        self.assertEqual(self.text("camera-state"), "The coprocessor is booted.")
        self.assertFalse(d.find_element(By.ID, "boot").is_displayed())
        # An edit survives every action: the page reads the settings again around it.
        self.type_into("ta.gcRegionSens", 70)
        self.click("open-dis")
        self.assertEqual(self.text("camera-status"), "DIS was opened.")
        self.assertEqual(self.camera.engine()["dis"], "1")
        self.assertEqual(self.text("state-dis"), "State: open")
        self.assertTrue(self.field("dis.suppressSlowMotion").is_enabled())
        self.assertFalse(d.find_element(By.ID, "open-dis").is_displayed())
        self.click("close-dis")
        self.assertEqual((self.camera.engine()["dis"], self.text("state-dis")), ("0", "State: closed"))
        # Shutting down asks first: every function stops.
        d.find_element(By.ID, "shutdown").click()
        wait_for("the question", self.alert)
        self.assertIn("Object detection", d.switch_to.alert.text)
        d.switch_to.alert.dismiss()
        self.settle()
        self.assertEqual(self.camera.engine()["booted"], "1")
        self.click("shutdown", confirm=True)
        self.assertEqual((self.camera.engine()["booted"], self.camera.engine()["od"]), ("0", "0"))
        self.assertIn("shut down", self.text("camera-status"))
        self.assertIn("off or idle", self.text("camera-state"))
        self.assertIn("coprocessor is off or idle", self.text("state-od"))
        # Off or idle cannot be told apart: both are offered, and the engine's refusal is told
        # in words, its result code by name.
        self.click("shutdown", confirm=True)
        self.assertEqual(self.text("camera-status"),
                         "The coprocessor was not shut down: the engine refused "
                         "(RV_NOT_INITIALIZED: not started or not open).")
        self.click("open-dis")
        self.assertEqual(self.text("camera-status"), "DIS was not opened: the engine refused "
                         "(RV_NOT_INITIALIZED: not started or not open).")
        self.assert_no_commands_or_codes()
        self.click("boot")
        self.assertEqual(self.text("camera-status"), "The coprocessor was booted.")
        self.assertEqual(self.camera.engine()["booted"], "1")
        self.assertEqual((self.shown()["ta.gcRegionSens"], self.edited()), ("70", ["ta.gcRegionSens"]))
        self.click("apply")
        self.assertEqual(self.camera.get("ta.gcRegionSens"), {"ta.gcRegionSens": 70})

    def test_conflict_keeps_the_edits_and_the_second_apply_lands_both(self):
        d = self.driver
        self.open_page()
        first = d.current_window_handle
        d.switch_to.new_window("tab")
        viewport(d, *self.size)
        d.get(self.server.url)
        self.settle()
        second = d.current_window_handle
        d.switch_to.window(first)
        self.type_into("od.interval", 6)
        self.type_into("fd.threshRatio", 30)
        self.click("apply")
        self.assertEqual(self.camera.get("od.interval", "fd.threshRatio"),
                         {"od.interval": 6, "fd.threshRatio": 30})
        d.switch_to.window(second)
        self.type_into("ta.gcRegionSens", 70)
        self.type_into("fd.threshRatio", 40)
        self.click("apply")
        banner = d.find_element(By.ID, "conflict")
        self.assertTrue(banner.is_displayed())
        self.assertEqual(d.execute_script("return document.activeElement.id"), "conflict")
        self.assertIn("nothing was applied", self.text("conflict-text"))
        self.assertEqual(self.text("conflict-list").splitlines(),
                         ["Interval (OD): was 4 frames, now 6 frames.",
                          "Threshold ratio (FD): was 29, now 30, yours 40."])
        self.assertEqual(self.camera.get("ta.gcRegionSens"), {"ta.gcRegionSens": 50})
        shown = self.shown()
        self.assertEqual((shown["od.interval"], shown["ta.gcRegionSens"], shown["fd.threshRatio"]),
                         ("6", "70", "40"))
        self.assertEqual(self.edited(), ["fd.threshRatio", "ta.gcRegionSens"])
        self.assertIn("Edited; the camera holds 30.", self.described("fd.threshRatio"))
        self.assertEqual(self.text("apply"), "Apply 2 changes")
        self.click("apply")
        self.assertFalse(banner.is_displayed())
        self.assertEqual(self.camera.get("od.interval", "ta.gcRegionSens", "fd.threshRatio"),
                         {"od.interval": 6, "ta.gcRegionSens": 70, "fd.threshRatio": 40})
        self.assertEqual(self.edited(), [])

    def test_cgi_killed_during_apply_then_the_camera_told_as_it_is(self):
        if not os.access("/usr/bin/strace", os.X_OK):
            self.skipTest("needs strace")
        # The endpoint as the server starts it, killed at the third replacement of the first
        # change (the journal, OD's engine record, OD's file): the engine holds the new interval,
        # the file the old one, and the server gets no answer at all.
        build = os.path.join(self.tmp, "killing")
        os.makedirs(os.path.join(build, "bin"))
        wrapper = os.path.join(build, "bin", "ruxa-web")
        mark = os.path.join(self.tmp, "killed")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\n'
                    'if [ "$REQUEST_METHOD" = POST ] && [ ! -e "%s" ]; then\n'
                    '    : >"%s"\n'
                    '    exec /usr/bin/strace -f -o /dev/null -e inject=rename:signal=KILL:when=3 '
                    '-- "%s"\n'
                    'fi\n'
                    'exec "%s"\n' % (mark, mark, os.path.join(BIN, "ruxa-web"),
                                     os.path.join(BIN, "ruxa-web")))
        os.chmod(wrapper, stat.S_IRWXU)
        self.open_page(self.serve(build, "killing-state"))
        self.type_into("od.interval", 6)
        self.type_into("ta.gcRegionSens", 70)
        self.click("apply")
        self.assertTrue(os.path.exists(mark))
        result = self.text("result-text")
        self.assertNotIn("Nothing was changed", result)
        self.assertIn("The settings were read again", result)
        # The page's reading undid the cut-off change, as the next run always does, and says so.
        self.assertIn("A change that was cut off was undone first: Interval (OD)", result)
        held = self.camera.get("od.interval", "ta.gcRegionSens")
        self.assertEqual(held, {"od.interval": 4, "ta.gcRegionSens": 50})
        self.assertEqual(self.camera.engine()["od.interval"], "4")
        self.assertEqual(self.text("changes").splitlines(),
                         ["Interval (OD): 4 frames (you asked 6 frames)",
                          "Global change: sensitivity (TA): 50% (you asked 70%)"])
        self.assertEqual(self.edited(), ["od.interval", "ta.gcRegionSens"])
        self.assert_no_commands_or_codes()
        # The edits are still there to apply, and now they land.
        self.click("apply")
        self.assertEqual(self.camera.get("od.interval", "ta.gcRegionSens"),
                         {"od.interval": 6, "ta.gcRegionSens": 70})

    def test_unreadable_setting_file_shown_exported_around_and_repaired(self):
        path = os.path.join(self.camera.root, SETTINGS, "od_stream_1.ini")
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(re.sub(r"^interval=.*$", "interval=x", text, flags=re.M))
        downloads = os.path.join(self.tmp, "downloads")
        os.mkdir(downloads)
        self.open_page()
        d = self.driver
        self.assertEqual(self.text("state-od"),
                         "Cannot read the OD setting file (RV_INVALID_VALUE: a value is not one "
                         "the call takes).")
        self.assertEqual(d.find_elements(By.ID, "in-od.interval"), [])
        self.assert_no_commands_or_codes()
        # The others stay usable, and export without it, saying so.
        self.type_into("ta.gcRegionSens", 70)
        self.click("apply")
        self.assertEqual(self.camera.get("ta.gcRegionSens"), {"ta.gcRegionSens": 70})
        self.assertIn("leaves out OD", self.text("export-note"))
        d.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        self.click("export")
        exported = wait_for("the exported file", lambda: [
            n for n in os.listdir(downloads) if not n.endswith(".crdownload")])
        self.assertEqual(exported, ["ruxa-settings-ta-fd-dis-common.conf"])
        with open(os.path.join(downloads, exported[0])) as f:
            lines = f.read()
        self.assertEqual(lines, self.camera.run("ruxacfg", "export", "ta", "fd", "dis", "common").stdout)
        self.assertIn("ta.gcRegionSens=70\n", lines)
        # The repair is asked for, and makes that file alone again from its template.
        d.find_element(By.ID, "repair-od").click()
        wait_for("the question", self.alert)
        self.assertIn("cannot be read and is lost", d.switch_to.alert.text)
        d.switch_to.alert.dismiss()
        self.settle()
        with open(path) as f:
            self.assertIn("interval=x", f.read())
        self.click("repair-od", confirm=True)
        with open(os.path.join(self.camera.root, TEMPLATES, "od_stream_1.ini")) as f:
            template = f.read()
        with open(path) as f:
            self.assertEqual(f.read(), template)
        self.assertEqual(self.text("camera-status"), "The setting file was made again from its template.")
        self.assertEqual(self.shown()["od.diffImgNum"], str(self.camera.get("od.diffImgNum")["od.diffImgNum"]))
        self.assertEqual(self.camera.get("ta.gcRegionSens"), {"ta.gcRegionSens": 70})
        self.assertFalse(d.find_element(By.ID, "export-note").is_displayed())

    def test_apply_two_functions_by_keyboard(self):
        self.open_page()
        for key, value in (("od.interval", "6"), ("ta.gcRegionSens", "70")):
            self.tab_to("in-" + key)
            self.keys(Keys.CONTROL + "a" + Keys.NULL + value)
        self.tab_to("preview")
        self.keys(Keys.ENTER)
        self.settle()
        self.assertEqual(self.text("changes").splitlines(),
                         ["Interval (OD): 4 frames → 6 frames",
                          "Global change: sensitivity (TA): 50% → 70%"])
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
        self.assertIn("Out of range, allowed 2 to 8", self.text("err-od.interval"))
        self.assertIsNone(self.field("ta.gcRegionSens").get_attribute("aria-invalid"))
        self.assertIn("Nothing was changed", self.text("result-text"))
        self.assertEqual(before, (self.camera.engine(), self.camera.setting_file(6),
                                  self.camera.setting_file(7)))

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
        self.assertIn("vmsk_web.dat", self.text("masks"))
        Select(self.field("od.maskFile")).select_by_visible_text("vmsk_web.dat")
        self.click("apply")
        self.assertEqual(self.text("changes"), "OD mask file (OD): none → vmsk_web.dat")
        self.assertEqual(self.camera.engine()["od.maskSize"], "768")
        self.assertEqual(self.camera.get("od.maskFile"), {"od.maskFile": "vmsk_web.dat"})
        # Now chosen: the list says by what, and it cannot be deleted.
        row = self.driver.find_element(By.XPATH, "//tr[td[1]='vmsk_web.dat']")
        self.assertEqual([c.text for c in row.find_elements(By.TAG_NAME, "td")][1:4],
                         ["VMSK", "896", "OD mask file (OD)"])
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
        for line in ("Interval (OD): 7 frames → 4 frames",
                     "Global change: sensitivity (TA): 80% → 50%"):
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

        # Bound to port 0: the kernel picks a free port, which no one can take in between.
        evil = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Evil)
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

    def test_axe_finds_no_violation(self):
        source = axe_source()
        # The page as an owner meets it at its busiest: a function that cannot be read, a field
        # refused, others edited, a switch ticked, a conflict told.
        with open(os.path.join(self.camera.root, SETTINGS, "ta_stream_1.ini"), "a") as f:
            f.write("gcRegionSens=x\n")
        self.open_page()
        self.type_into("od.interval", 99)
        self.type_into("fd.threshRatio", 40)
        self.tick("fd.verticalFlip")
        self.click("apply")
        self.assertEqual(self.field("od.interval").get_attribute("aria-invalid"), "true")
        self.camera.run("ruxacfg", "set", "od.diffImgNum=9")
        self.type_into("od.interval", 6)
        self.click("apply")
        self.assertTrue(self.driver.find_element(By.ID, "conflict").is_displayed())
        self.driver.execute_script(source)
        result = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document).then(r => done(r.violations.map(v => v.id + ': ' + "
            "v.nodes.map(n => n.target.join(' ')).join(', '))), e => done(['error: ' + e]));")
        self.assertEqual(result, [])
        # Nothing wider than the screen: no sideways scrolling of the page.
        self.assertLessEqual(self.driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth"), 0)


class LaptopWidth(PageCases, ServedCamera):
    size = (1280, 800)


class PhoneWidth(PageCases, ServedCamera):
    size = (375, 700)


class PageFilesTest(unittest.TestCase):
    def test_total_size_within_40_kb(self):
        web = os.path.join(SOURCE, "web")
        total = sum(os.path.getsize(os.path.join(web, n)) for n in os.listdir(web))
        self.assertLessEqual(total, 40 * 1024)


if __name__ == "__main__":
    unittest.main()
