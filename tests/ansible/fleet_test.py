#!/usr/bin/python3
"""A fleet of simulated cameras under real Ansible: 20 cameras of different sensors and frame
rates on the local connection, each its own camera root, and one reached over SSH as a camera
is: an sshd of this test on 127.0.0.1 without SFTP, a key made now, a busybox shell whose PATH
holds busybox's tools less every digest tool (and ruxacfg), a home the user cannot write to, and
no Python interpreter.

fleet_test.py --bin BUILD_BIN_DIR --collections DIR_HOLDING_ansible_collections

Checks, in order: the golden settings applied (the cameras whose range refuses a value fail alone,
with the reason, and are left as they were; the others converge, mask included); a second run
changes nothing; one camera changed by hand shows exactly that drift under --check --diff and in
the drift report, and stays as it is; a mask of the same name with other bytes is never written
over a chosen one; serial with max_fail_percentage stops a rollout after the batch that failed too
often; a change made between the preview and the change is not overwritten; the play's
environment keyword reaches ruxacfg; the role without golden settings stops at once; refused
masks change nothing, in check mode and for real, and are not "changed"; a change whose answer
is lost (a timeout, a dropped SSH connection, an unreadable answer) is read again and reported
as it is; a ruxacfg without revisions is refused. Prints the run times.
"""

import argparse
import hashlib
import getpass
import json
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SENSORS = ['RES_VGA', 'RES_QUAD_VGA', 'RES_SXGA', 'RES_9VGA', 'RES_QXGA', 'RES_SVGA', 'RES_720P',
           'RES_1080P', 'RES_NTSC', 'RES_PAL', 'RES_5M', 'RES_6M']
# Frame-rate codes: 0 is 60 fps and 32 is 50 fps, where the shortest OD interval is longer.
FPS = {2: 0, 9: 0, 15: 0, 6: 32, 13: 32}
GOLDEN = {'od.interval': 3, 'od.diffImgNum': 9, 'ta.gcRegionSens': 70, 'ta.gcAreaRate': 40,
          'fd.minSize': 130, 'fd.maxSize': 320}
# The same values as a site may write them: a float and a leading zero read as the numbers.
GOLDEN_WRITTEN = dict(GOLDEN, **{'od.diffImgNum': 9.0, 'fd.minSize': '0130'})
# The busybox tools of the SSH camera: a shell and the usual utilities, no digest tool and no dd
# (Ansible's fallback for a transfer without SFTP).
BUSYBOX_TOOLS = ['sh', 'ash', 'cat', 'echo', 'ls', 'mkdir', 'rm', 'rmdir', 'mv', 'cp', 'chmod',
                 'test', '[', 'printf', 'sed', 'grep', 'head', 'tail', 'sleep', 'kill', 'env',
                 'id', 'uname', 'true', 'false', 'pwd', 'tr', 'cut', 'wc']
OVERRIDES = {
    'cam04': {'ta.gcRegionSens': 55},
    # A 60 fps camera whose exception makes the golden settings fit it.
    'cam16': {'od.interval': 4},
}
MASK_DIR = 'usr/local/tolvek/app/conf/data/ruxa'
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print('FAIL: ' + what, flush=True)
    return cond


class Fleet:
    def __init__(self, bindir, collections, work):
        self.bin = bindir
        self.collections = collections
        self.work = work
        self.roots = {}
        self.fps = {}
        self.times = {}
        self.ssh_user = None
        self.made_user = False

    # --- the cameras -------------------------------------------------------------------------

    def as_owner(self, name):
        # The SSH camera belongs to its login user: run its tools as that user, so that every
        # file of its root stays that user's.
        if name == 'camssh' and self.made_user:
            return ['runuser', '-u', self.ssh_user, '--']
        return []

    def sim(self, name, *args):
        subprocess.run(self.as_owner(name) + [os.path.join(self.bin, 'ruxa-sim'), '--root',
                                              self.roots[name]] + list(args),
                       check=True, stdout=subprocess.DEVNULL)

    def ruxactl(self, name, *args):
        subprocess.run(self.as_owner(name) + [os.path.join(self.bin, 'ruxactl')] + list(args),
                       check=True, env=dict(os.environ, TOLVEK_ROOT=self.roots[name]),
                       stdout=subprocess.DEVNULL)

    def ruxacfg(self, name, *args, check_rc=True):
        env = dict(os.environ, TOLVEK_ROOT=self.roots[name])
        p = subprocess.run(self.as_owner(name) + [os.path.join(self.bin, 'ruxacfg')] + list(args), env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if check_rc and p.returncode != 0:
            raise RuntimeError('ruxacfg %s on %s: %s' % (' '.join(args), name, p.stderr))
        return p.stdout

    def show(self, name):
        return json.loads(self.ruxacfg(name, 'show', '--json'))

    def values(self, name, keys):
        return json.loads(self.ruxacfg(name, 'get', '--json', *keys))['values']

    def make_cameras(self):
        for i in range(21):
            name = 'camssh' if i == 20 else 'cam%02d' % (i + 1)
            root = os.path.join(self.ssh_home if name == 'camssh' else os.path.join(self.work, 'roots'),
                                name)
            os.makedirs(os.path.dirname(root), exist_ok=True)
            self.roots[name] = root
            sensor = SENSORS[i % len(SENSORS)] if i < 20 else 'RES_1080P'
            fps = FPS.get(i, 1 if i % 2 else 3)
            self.fps[name] = fps
            self.sim(name, 'init', '--sensor', sensor, '--fps', str(fps))
            # A boot makes the setting files; some cameras with running functions, so that
            # changes reach a running engine too.
            self.ruxactl(name, '-b')
            if i % 3 == 0:
                self.sim(name, 'viewer', 'start', 'OD')
                if i % 2 == 0:
                    self.sim(name, 'viewer', 'start', 'FD')

    def wanted(self, name):
        w = dict(GOLDEN)
        w.update(OVERRIDES.get(name, {}))
        return w

    def refusals(self, name, wanted):
        """The keys this camera's ranges refuse, read from ruxacfg show --json itself."""
        show = self.show(name)
        refused = []
        for key, value in wanted.items():
            func, field = key.split('.')
            s = show[func]['settings'][field]
            if s['value'] == value:
                continue
            if ('min' in s and not s['min'] <= value <= s['max']) or value not in s.get('values', [value]):
                refused.append(key)
        return sorted(refused)

    def make_masks(self):
        sample = os.path.join(self.roots['cam01'], MASK_DIR, 'vmsk_sample.dat')
        with open(sample, 'rb') as f:
            data = bytearray(f.read())
        os.makedirs(os.path.join(self.work, 'masks', 'other'))
        self.mask = os.path.join(self.work, 'masks', 'vmsk_site.dat')
        data[-1] ^= 0x5a
        with open(self.mask, 'wb') as f:
            f.write(data)
        self.mask_bytes = bytes(data)
        # The same name with other bytes.
        data[-1] ^= 0x0f
        self.other_mask = os.path.join(self.work, 'masks', 'other', 'vmsk_site.dat')
        with open(self.other_mask, 'wb') as f:
            f.write(data)

    def mask_on_camera(self, name, file_name='vmsk_site.dat'):
        path = os.path.join(self.roots[name], MASK_DIR, file_name)
        if not os.path.exists(path):
            return None
        with open(path, 'rb') as f:
            return f.read()

    # --- sshd ----------------------------------------------------------------------------------

    def make_ssh_user(self):
        """A throwaway login user whose shell is /bin/sh, as on a camera, when the test runs as
        root: root's own shell start-up files are this machine's, not a camera's, and may be
        slow. Otherwise the SSH camera is the current user's."""
        self.ssh_home = os.path.join(self.work, 'sshhome')
        os.makedirs(self.ssh_home)
        # The camera's tools: busybox's, through links named as its applets, and ruxacfg.
        self.camera_bin = os.path.join(self.work, 'camera-bin')
        os.makedirs(self.camera_bin)
        busybox = shutil.which('busybox')
        for tool in BUSYBOX_TOOLS:
            os.symlink(busybox, os.path.join(self.camera_bin, tool))
        os.symlink(os.path.join(self.bin, 'ruxacfg'), os.path.join(self.camera_bin, 'ruxacfg'))
        self.camera_sh = os.path.join(self.camera_bin, 'sh')
        os.chmod(self.work, 0o711)
        if os.geteuid() != 0 or not shutil.which('useradd'):
            self.ssh_user = getpass.getuser()
            return
        self.ssh_user = 'ruxafleet%d' % os.getpid()
        subprocess.run(['useradd', '--system', '--user-group', '--shell', self.camera_sh,
                        '--home-dir', self.ssh_home, '--no-create-home', self.ssh_user], check=True)
        self.made_user = True
        # No password, but not locked: sshd refuses a locked account even for a key.
        subprocess.run(['usermod', '-p', '*', self.ssh_user], check=True)
        # A read-only home: the user's camera root in it is the only folder the user may write.
        os.chmod(self.ssh_home, 0o555)
        os.makedirs(os.path.join(self.ssh_home, 'camssh'))
        shutil.chown(os.path.join(self.ssh_home, 'camssh'), self.ssh_user, self.ssh_user)

    def remove_ssh_user(self):
        if not self.made_user:
            return
        # Ansible's SSH connection masters (ControlPersist) keep a session of the user open.
        cp = os.path.join(self.work, 'cp')
        for sock in os.listdir(cp) if os.path.isdir(cp) else []:
            subprocess.run(['ssh', '-O', 'exit', '-o', 'ControlPath=' + os.path.join(cp, sock), 'camssh'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        for _ in range(50):
            if subprocess.run(['userdel', self.ssh_user], stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.1)
        print('could not remove the test user ' + self.ssh_user, flush=True)

    def start_sshd(self):
        d = os.path.join(self.work, 'ssh')
        os.makedirs(d, mode=0o700)
        for key in ('host', 'client'):
            subprocess.run(['ssh-keygen', '-q', '-t', 'ed25519', '-N', '', '-C', 'fleet-test',
                            '-f', os.path.join(d, key)], check=True)
        keys = os.path.join(self.ssh_home, 'authorized_keys')
        if self.made_user:
            os.chmod(self.ssh_home, 0o755)
        shutil.copy(os.path.join(d, 'client.pub'), keys)
        if self.made_user:
            os.chmod(self.ssh_home, 0o555)
        s = socket.socket()
        s.bind(('127.0.0.1', 0))
        self.ssh_port = s.getsockname()[1]
        s.close()
        config = os.path.join(d, 'sshd_config')
        with open(config, 'w') as f:
            f.write('\n'.join([
                'ListenAddress 127.0.0.1', 'Port %d' % self.ssh_port,
                'HostKey %s' % os.path.join(d, 'host'), 'PidFile %s' % os.path.join(d, 'sshd.pid'),
                'AuthorizedKeysFile %s' % keys, 'PrintLastLog no', 'PrintMotd no', 'UseDNS no',
                'PubkeyAuthentication yes', 'PasswordAuthentication no',
                'KbdInteractiveAuthentication no', 'PermitRootLogin prohibit-password',
                'StrictModes no', 'UsePAM no', 'MaxStartups 50:30:100', 'MaxSessions 50',
                # No Subsystem line: no SFTP, as on a camera. The camera's PATH alone.
                'SetEnv PATH=%s' % self.camera_bin, '']))
        if os.geteuid() == 0:
            os.makedirs('/run/sshd', mode=0o755, exist_ok=True)
        self.sshd_log = open(os.path.join(d, 'sshd.log'), 'w')
        self.sshd = subprocess.Popen(['/usr/sbin/sshd', '-D', '-e', '-f', config],
                                     stdout=self.sshd_log, stderr=subprocess.STDOUT)
        for _ in range(100):
            if self.sshd.poll() is not None:
                break
            try:
                socket.create_connection(('127.0.0.1', self.ssh_port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError('sshd did not start: ' + open(os.path.join(d, 'sshd.log')).read())

    def stop_sshd(self):
        if getattr(self, 'sshd', None) is not None:
            self.sshd.terminate()
            try:
                self.sshd.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.sshd.kill()
                self.sshd.wait()
            self.sshd_log.close()

    # --- Ansible -------------------------------------------------------------------------------

    def write_inventory(self):
        hosts = {}
        for name, root in self.roots.items():
            h = {'ruxa_environment': {'TOLVEK_ROOT': root},
                 # Nothing may need Python on a camera: an interpreter that is not there.
                 'ansible_python_interpreter': '/nonexistent/python3'}
            if name == 'camssh':
                h.update({
                    'ansible_connection': 'ssh', 'ansible_host': '127.0.0.1',
                    'ansible_port': self.ssh_port, 'ansible_user': self.ssh_user,
                    'ansible_ssh_private_key_file': os.path.join(self.work, 'ssh', 'client'),
                    'ansible_ssh_common_args': '-o StrictHostKeyChecking=no '
                                               '-o UserKnownHostsFile=/dev/null -o IdentitiesOnly=yes',
                    # The camera's shell runs every command, and finds ruxacfg on its PATH.
                    'ansible_shell_executable': self.camera_sh,
                    'ruxa_ruxacfg': 'ruxacfg',
                })
            else:
                h['ansible_connection'] = 'local'
            if name in OVERRIDES:
                h['ruxa_overrides'] = OVERRIDES[name]
            hosts[name] = h
        inv = {'all': {'children': {'cameras': {
            'hosts': hosts,
            'vars': {'ruxa_ruxacfg': os.path.join(self.bin, 'ruxacfg'),
                     'ruxa_golden': GOLDEN_WRITTEN,
                     'ruxa_masks': [{'src': self.mask, 'key': 'od.maskFile'}]}}}}}
        self.inventory = os.path.join(self.work, 'inventory.yml')
        with open(self.inventory, 'w') as f:
            json.dump(inv, f, indent=1)

    def playbook(self, book, *args, forks=5, label=None, inventory=None):
        env = dict(os.environ,
                   ANSIBLE_CONFIG=os.path.join(self.work, 'ansible.cfg'),
                   ANSIBLE_COLLECTIONS_PATH=self.collections,
                   ANSIBLE_HOME=os.path.join(self.work, 'ansible-home'),
                   ANSIBLE_LOCAL_TEMP=os.path.join(self.work, 'ansible-local'),
                   ANSIBLE_SSH_CONTROL_PATH_DIR=os.path.join(self.work, 'cp'),
                   ANSIBLE_STDOUT_CALLBACK='fleet_json', ANSIBLE_FORKS=str(forks),
                   ANSIBLE_CALLBACK_PLUGINS=os.path.join(HERE, 'callback_plugins'),
                   ANSIBLE_HOST_KEY_CHECKING='False', ANSIBLE_RETRY_FILES_ENABLED='False',
                   ANSIBLE_NOCOLOR='1')
        path = book if os.path.isabs(book) else os.path.join(HERE, book)
        start = time.monotonic()
        cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
        p = subprocess.run(['ansible-playbook', '-i', inventory or self.inventory, path] + list(args),
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=600)
        took = time.monotonic() - start
        # The processor time of Ansible and the cameras' tools, which the machine's other load
        # does not stretch as it stretches the wall time.
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if label:
            self.times[label] = (took, after.ru_utime + after.ru_stime - cpu.ru_utime - cpu.ru_stime)
        # A camera needs no file transfer: Ansible never falls back to another way of sending.
        check(not [line for line in p.stderr.splitlines() if 'WARNING' in line and
                   any(w in line.lower() for w in ('sftp', 'scp', ' dd', 'transfer'))],
              '%s: no file transfer was tried: %s' % (book, p.stderr[-2000:]))
        try:
            out = json.loads(p.stdout)
        except ValueError:
            raise RuntimeError('ansible-playbook %s gave no JSON (exit %d):\n%s\n%s'
                               % (book, p.returncode, p.stdout[-3000:], p.stderr[-3000:]))
        return p.returncode, out

    @staticmethod
    def results(out, task_name):
        """host -> result of the task of that name (a role's task with or without the role's
        name before it), from the last play that ran it."""
        found = {}
        for play in out['plays']:
            for task in play['tasks']:
                if task['task']['name'].split(' : ')[-1] == task_name:
                    found.update(task['hosts'])
        return found


def stats_changed(out, name):
    return out['stats'].get(name, {}).get('changed', 0)


def write_book(fleet, name, plays):
    path = os.path.join(fleet.work, name)
    with open(path, 'w') as f:
        json.dump(plays, f)
    return path


def run(fleet):
    fleet.make_ssh_user()
    fleet.make_cameras()
    fleet.make_masks()
    fleet.start_sshd()
    fleet.write_inventory()
    with open(os.path.join(fleet.work, 'ansible.cfg'), 'w') as f:
        f.write('[defaults]\n')
    names = sorted(fleet.roots)
    before = {n: fleet.values(n, sorted(GOLDEN)) for n in names}
    refused = {n: fleet.refusals(n, fleet.wanted(n)) for n in names}
    failing = {n for n in names if refused[n]}
    converging = [n for n in names if n not in failing]
    print('cameras refusing a golden value: %s' % ', '.join(
        '%s (%s)' % (n, ', '.join(refused[n])) for n in sorted(failing)), flush=True)
    check(3 <= len(failing) <= 8 and 'camssh' not in failing and 'cam16' not in failing,
          'the fleet has a few cameras out of range, the SSH one and the excepted one in range')

    # 1. The golden settings: the cameras out of range fail alone, the others converge.
    rc, out = fleet.playbook('site.yml', label='apply, 21 cameras')
    settings = fleet.results(out, 'Golden settings with this camera\'s exceptions')
    previews = fleet.results(out, 'Preview the golden settings')
    stops = fleet.results(out, 'Refused parts leave the camera as it was')
    masks = fleet.results(out, 'Mask files')
    check(rc == 2, 'apply: exit status 2 (hosts failed), got %d' % rc)
    check(set(settings) == set(converging), 'apply: the settings task ran on every camera in range')
    for n in names:
        r = settings.get(n, {})
        now = fleet.values(n, sorted(GOLDEN))
        if n in failing:
            stop = stops.get(n, {})
            msg = stop.get('msg', '')
            check(stop.get('failed') and not stop.get('changed'), 'apply: %s fails' % n)
            for key in refused[n]:
                check('%s=%s: out of range' % (key, GOLDEN_WRITTEN[key]) in msg and 'allowed' in msg,
                      'apply: %s names %s, its reason and its range: %r' % (n, key, msg))
            check(sorted(x['key'] for x in previews.get(n, {}).get('refused', [])) == refused[n],
                  'apply: %s lists exactly its refused keys' % n)
            check(now == before[n], 'apply: %s left as it was' % n)
        else:
            check(not r.get('failed') and r.get('changed'), 'apply: %s changed: %r' % (n, r))
            check(now == fleet.wanted(n), 'apply: %s converged: %r' % (n, now))
            check(r.get('changes') and {c['key'] for c in r['changes']} ==
                  {k for k, v in fleet.wanted(n).items() if before[n][k] != v},
                  'apply: %s reports the changes made' % n)
        m = masks.get(n, {}).get('results', [{}])[0]
        if n in failing:
            # Refused anywhere, changed nowhere: the mask was previewed, never sent.
            check(fleet.mask_on_camera(n) is None and
                  fleet.values(n, ['od.maskFile'])['od.maskFile'] != 'vmsk_site.dat' and
                  not stats_changed(out, n), 'apply: %s got no mask: %r' % (n, m))
        else:
            check(m.get('changed') and fleet.mask_on_camera(n) == fleet.mask_bytes and
                  fleet.values(n, ['od.maskFile'])['od.maskFile'] == 'vmsk_site.dat',
                  'apply: %s has the mask and chose it: %r' % (n, m))
    stats = out['stats']
    check({n for n in names if stats[n]['failures']} == failing, 'apply: the failed hosts')

    # 2. A second run changes nothing; a run on one camera gives Ansible's fixed cost.
    rc, out = fleet.playbook('site.yml', label='second run, 21 cameras')
    check(rc == 2 and all(s['changed'] == 0 for s in out['stats'].values()),
          'second run: no change on any host: %r' % out['stats'])
    check({n for n, s in out['stats'].items() if s['failures']} == failing,
          'second run: the same hosts fail')
    for one in ('cam01', 'camssh'):
        rc, out = fleet.playbook('site.yml', '--limit', one, label='second run, one camera (%s)' % one)
        check(rc == 0 and out['stats'][one]['changed'] == 0, 'one camera: %s unchanged' % one)

    # 3. Changes made by hand: a setting on the SSH camera, a mask choice on another; and a frame
    # rate that leaves a value out of range on a third. --check --diff shows exactly the first
    # two, the drift report all three; nothing is changed.
    hand_mask, oor = [n for n in converging if n not in ('camssh', 'cam16', 'cam05')][:2]
    fleet.ruxacfg('camssh', 'set', 'ta.gcRegionSens=12')
    fleet.ruxacfg(hand_mask, 'set', 'od.maskFile=vmsk_sample.dat')
    fleet.sim(oor, 'fps', '0')
    rc, out = fleet.playbook('site.yml', '--check', '--diff', label='check and diff, 21 cameras')
    settings = fleet.results(out, 'Preview the golden settings')
    changed = {n for n, s in out['stats'].items() if s['changed']}
    check(changed == {'camssh', hand_mask}, 'check: only the cameras changed by hand differ: %r' % changed)
    check(fleet.values(hand_mask, ['od.maskFile']) == {'od.maskFile': 'vmsk_sample.dat'},
          'check: the mask choice was left as it is')
    diff = settings['camssh'].get('diff', {})
    diff = diff[0] if isinstance(diff, list) else diff
    check((diff.get('before'), diff.get('after')) == ('ta.gcRegionSens=12\n', 'ta.gcRegionSens=70\n'),
          'check: the diff is the drift: %r' % diff)
    check(fleet.values('camssh', ['ta.gcRegionSens']) == {'ta.gcRegionSens': 12},
          'check: nothing was changed')
    fleet.last_check = out

    rc, out = fleet.playbook('drift.yml', label='drift report, 21 cameras')
    drift = fleet.results(out, 'Compare with the golden settings')
    for n in names:
        got = drift.get(n, {}).get('ansible_facts', {}).get('ruxa_drift')
        if n == 'camssh':
            expect = {'ta.gcRegionSens': {'camera': 12, 'wanted': 70}}
        elif n == hand_mask:
            expect = {'od.maskFile': {'camera': 'vmsk_sample.dat', 'wanted': 'vmsk_site.dat',
                                      'camera_sha256': hashlib.sha256(fleet.mask_bytes).hexdigest(),
                                      'wanted_sha256': hashlib.sha256(fleet.mask_bytes).hexdigest()}}
        elif n == oor:
            expect = {'od.interval': {'camera': 3, 'wanted': 3, 'out_of_range': 'allowed 4 to 8'}}
        elif n in failing:
            # The refused keys with the reason, and what else the camera would change.
            now = fleet.values(n, sorted(GOLDEN))
            expect = {k: {'camera': now[k], 'wanted': v} for k, v in fleet.wanted(n).items()
                      if now[k] != v}
            expect['od.maskFile'] = {'camera': fleet.values(n, ['od.maskFile'])['od.maskFile'],
                                     'wanted': 'vmsk_site.dat', 'camera_sha256': None,
                                     'wanted_sha256': hashlib.sha256(fleet.mask_bytes).hexdigest()}
            for k in refused[n]:
                expect[k]['refused'] = (got or {}).get(k, {}).get('refused')
                check('out of range' in (expect[k]['refused'] or ''), 'drift: %s names why %s is refused' % (n, k))
        else:
            expect = {}
        check(got == expect, 'drift: %s: %r, expected %r' % (n, got, expect))
    summary = fleet.results(out, 'Cameras that drifted')
    listed = next(iter(summary.values()), {}).get('msg')
    check(sorted(listed or []) == sorted(failing | {'camssh', hand_mask, oor}),
          'drift: the summary: %r' % listed)
    fleet.sim(oor, 'fps', str(fleet.fps[oor]))
    fleet.ruxacfg(hand_mask, 'set', 'od.maskFile=vmsk_site.dat')

    # 4. The same mask name with other bytes is never written over the chosen file; another name is.
    book = os.path.join(fleet.work, 'mask-again.yml')
    with open(book, 'w') as f:
        json.dump([{'hosts': 'camssh', 'gather_facts': False, 'tasks': [
            {'name': 'same name', 'ignore_errors': True,
             'tolvek.ruxa.mask': {'src': fleet.other_mask, 'key': 'od.maskFile'}},
            {'name': 'new name',
             'tolvek.ruxa.mask': {'src': fleet.other_mask, 'key': 'od.maskFile', 'name': 'vmsk_site_2.dat'}},
        ]}], f)
    rc, out = fleet.playbook(book)
    same = fleet.results(out, 'same name').get('camssh', {})
    check(same.get('failed') and 'never overwritten' in same.get('msg', ''),
          'mask: a chosen file is not overwritten: %r' % same)
    check(fleet.mask_on_camera('camssh') == fleet.mask_bytes, 'mask: its bytes stay')
    new = fleet.results(out, 'new name').get('camssh', {})
    check(new.get('changed') and fleet.values('camssh', ['od.maskFile'])['od.maskFile'] == 'vmsk_site_2.dat'
          and not [x for x in os.listdir(os.path.join(fleet.roots['camssh'], MASK_DIR)) if x.startswith('.')],
          'mask: the new name is put and chosen, no temporary file left: %r' % new)

    # 5. A change made on the camera between the preview and the change (a web page's, here a
    # wrapper's just before ruxacfg's change) is not overwritten: the task fails as stale.
    wrapper = os.path.join(fleet.work, 'ruxacfg-busy')
    with open(wrapper, 'w') as f:
        f.write('#!/bin/sh\ncase " $* " in *" --if-revision "*) %s set ta.gcAreaRate=33 >/dev/null;; esac\n'
                'exec %s "$@"\n' % ((os.path.join(fleet.bin, 'ruxacfg'),) * 2))
    os.chmod(wrapper, 0o755)
    book = os.path.join(fleet.work, 'stale.yml')
    with open(book, 'w') as f:
        json.dump([{'hosts': 'cam05', 'gather_facts': False, 'tasks': [
            {'name': 'raced', 'tolvek.ruxa.settings': {'settings': {'ta.gcRegionSens': 71},
                                                       'ruxacfg': wrapper}}]}], f)
    rc, out = fleet.playbook(book)
    raced = fleet.results(out, 'raced').get('cam05', {})
    check(raced.get('failed') and raced.get('stale') and 'changed on the camera' in raced.get('msg', ''),
          'stale: the task fails as stale: %r' % raced)
    check(fleet.values('cam05', ['ta.gcRegionSens', 'ta.gcAreaRate']) ==
          {'ta.gcRegionSens': 70, 'ta.gcAreaRate': 33}, 'stale: only the other change was made')

    # 6. A rollout in batches of 4 that stops after the batch where more than 25% failed.
    ok = [n for n in converging if n not in ('camssh', 'cam16')]
    bad = sorted(n for n in failing if 'od.interval' in refused[n])
    check(len(ok) >= 9 and len(bad) >= 3, 'rollout: enough cameras of each kind')
    order = ok[0:3] + bad[0:1] + [ok[3], bad[1], ok[4], bad[2]] + ok[5:9]
    batches = [order[0:4], order[4:8], order[8:12]]
    rinv = os.path.join(fleet.work, 'rollout.yml')
    with open(fleet.inventory) as f:
        inv = json.load(f)
    hosts = inv['all']['children']['cameras']['hosts']
    with open(rinv, 'w') as f:
        json.dump({'all': {'vars': inv['all']['children']['cameras']['vars'], 'children': {'rollout': {
            'hosts': {n: hosts[n] for n in order}}}}}, f)
    was = {n: fleet.values(n, ['od.diffImgNum'])['od.diffImgNum'] for n in order}
    rc, out = fleet.playbook('rollout.yml', '-e', 'rollout_diff_img_num=5', inventory=rinv,
                             label='rollout')
    ran = set(out['stats'])
    check(ran == set(batches[0] + batches[1]), 'rollout: ran on the first two batches: %r' % sorted(ran))
    check(rc != 0, 'rollout: a stopped rollout exits non-zero')
    for n in order:
        got = fleet.values(n, ['od.diffImgNum'])['od.diffImgNum']
        expect = 5 if (n in batches[0] + batches[1] and n in ok) else was[n]
        check(got == expect, 'rollout: %s has od.diffImgNum %s, expected %s' % (n, got, expect))
    run_more(fleet, converging, failing)


def run_more(fleet, converging, failing):
    """The faults a site admin met: each one's play, on a few cameras."""
    names = sorted(fleet.roots)
    spare = [n for n in converging if n not in ('camssh', 'cam16', 'cam05')]
    cfg = os.path.join(fleet.bin, 'ruxacfg')

    # 7. The play's and task's environment keyword reaches ruxacfg (TOLVEK_ROOT, and a PATH that
    # finds it); ruxa_environment and the task's option add to it.
    one = spare[2]
    book = write_book(fleet, 'env.yml', [{
        'hosts': one, 'gather_facts': False,
        'vars': {'ruxa_environment': {}, 'ruxa_ruxacfg': 'ruxacfg'},
        'environment': {'TOLVEK_ROOT': fleet.roots[one], 'PATH': fleet.bin + ':/usr/bin:/bin'},
        'tasks': [
            {'name': 'facts', 'tolvek.ruxa.facts': {}},
            {'name': 'settings', 'tolvek.ruxa.settings': {'settings': {'ta.gcWaitTime': 7}}},
            {'name': 'mask', 'tolvek.ruxa.mask': {'src': fleet.other_mask, 'key': 'od.vmfFile',
                                                  'name': 'vmsk_env.dat'}, 'ignore_errors': True},
            {'name': 'task environment', 'environment': {'TOLVEK_ROOT': '/nonexistent'},
             'tolvek.ruxa.settings': {'settings': {'ta.gcWaitTime': 8},
                                      'environment': {'TOLVEK_ROOT': fleet.roots[one]}}},
        ]}])
    rc, out = fleet.playbook(book, label='environment keyword, one camera')
    facts = fleet.results(out, 'facts').get(one, {})
    check(facts.get('ansible_facts', {}).get('ruxa_values', {}).get('od.interval') == 3,
          'environment: facts read through the play\'s environment: %r' % facts.get('msg'))
    check(fleet.results(out, 'settings').get(one, {}).get('changed') and
          fleet.results(out, 'task environment').get(one, {}).get('changed') and
          fleet.values(one, ['ta.gcWaitTime']) == {'ta.gcWaitTime': 8},
          'environment: settings changed through it, the option over the task\'s: %r' % out['stats'])
    # A VMSK file for the VVMF key: refused by what the camera says of its kind, nothing sent.
    m = fleet.results(out, 'mask').get(one, {})
    check(m.get('failed') and not m.get('changed') and 'cannot choose' in m.get('msg', '') and
          fleet.mask_on_camera(one, 'vmsk_env.dat') is None, 'environment: mask judged: %r' % m)

    # 8. The role without golden settings stops at once, naming the variable, and changes nothing.
    before = {n: fleet.values(n, sorted(GOLDEN)) for n in spare[:2]}
    inv = os.path.join(fleet.work, 'nogolden.json')
    with open(fleet.inventory) as f:
        data = json.load(f)
    data['all']['children']['cameras']['vars'].pop('ruxa_golden')
    data['all']['children']['cameras']['vars']['ruxa_goldne'] = {'od.interval': 5}
    with open(inv, 'w') as f:
        json.dump(data, f)
    rc, out = fleet.playbook('site.yml', '--limit', ','.join(spare[:2]), inventory=inv)
    ran = [t['task']['name'] for p in out['plays'] for t in p['tasks']]
    msgs = [r.get('msg', '') for p in out['plays'] for t in p['tasks'] for r in t['hosts'].values()]
    check(rc != 0 and len(ran) == 1 and all('ruxa_golden' in m for m in msgs) and
          {n: fleet.values(n, sorted(GOLDEN)) for n in spare[:2]} == before,
          'no golden: the role stops at its first task, naming ruxa_golden: %r %r' % (ran, msgs))

    # 9. Masks the camera refuses (a bad name, over 64 KiB, the wrong kind for the key) fail in
    # check mode as they do for real, and neither is "changed" nor writes anything.
    big = os.path.join(fleet.work, 'masks', 'vmsk_big.dat')
    with open(big, 'wb') as f:
        f.write(fleet.mask_bytes + b'\0' * 70000)
    vded = os.path.join(fleet.roots['cam01'], MASK_DIR, 'vded_sample.dat')
    bad = [('bad name', {'src': fleet.mask, 'key': 'od.maskFile', 'name': 'bad-name.dat'}, 'name'),
           ('too big', {'src': big, 'key': 'od.maskFile'}, 'larger than 64 KiB'),
           ('wrong kind', {'src': vded, 'key': 'od.maskFile', 'name': 'vded_site.dat'}, 'cannot choose')]
    one = spare[3]
    folder = sorted(os.listdir(os.path.join(fleet.roots[one], MASK_DIR)))
    book = write_book(fleet, 'badmasks.yml', [{'hosts': one, 'gather_facts': False, 'tasks': [
        {'name': label, 'tolvek.ruxa.mask': args, 'ignore_errors': True} for label, args, _ in bad]}])
    for mode in (['--check'], []):
        rc, out = fleet.playbook(book, *mode)
        for label, _, words in bad:
            r = fleet.results(out, label).get(one, {})
            check(r.get('failed') and r.get('changed') is False and words in r.get('msg', '') and
                  'NoneType' not in json.dumps(r), 'mask %s %s: refused, unchanged: %r' % (label, mode, r))
        check(stats_changed(out, one) == 0, 'mask refusals %s: nothing changed' % mode)
    check(sorted(os.listdir(os.path.join(fleet.roots[one], MASK_DIR))) == folder,
          'mask refusals: the mask folder is as it was')

    # 10. A change whose answer is lost is read again: a timeout (the change made, its answer
    # late), an unreadable answer (the change made), a dropped connection after the change and
    # one before it (SSH: the session's sshd killed from the camera's shell).
    def wrapper(name, change, always=None):
        """A ruxacfg that does `change` (a shell line around "$run", the real ruxacfg) on the
        command of the change, and `always` (or the plain run) on every other."""
        path = os.path.join(fleet.work, name)
        with open(path, 'w') as f:
            f.write('#!%s\nrun=%s\ncase " $* " in\n*" --if-revision "*) %s;;\n*) %s;;\nesac\n'
                    % (fleet.camera_sh, os.path.join(fleet.camera_bin, 'ruxacfg'), change,
                       always or '"$run" "$@"'))
        os.chmod(path, 0o755)
        return path
    kill_session = ('p=$$; while [ "$p" -gt 1 ]; do read -r st </proc/$p/stat; c=${st#*\\(}; '
                    'c=${c%%\\)*}; r=${st##*\\) }; set -- $r; '
                    'if [ "$c" = sshd ]; then kill -9 $p; exit 0; fi; p=$2; done')
    late = wrapper('ruxacfg-late', '"$run" "$@"; rc=$?; sleep 4; exit $rc')
    garbled = wrapper('ruxacfg-garbled', '"$run" "$@" >/dev/null; echo "{half an answer"')
    drop_after = wrapper('ruxacfg-drop-after', '"$run" "$@"; ' + kill_session)
    drop_before = wrapper('ruxacfg-drop-before', kill_session)
    t1, t2 = spare[4], spare[5]
    book = write_book(fleet, 'lost.yml', [
        {'hosts': t1, 'gather_facts': False, 'tasks': [
            {'name': 'late', 'timeout': 2, 'tolvek.ruxa.settings': {
                'settings': {'ta.gcWaitTime': 11}, 'ruxacfg': late}}]},
        {'hosts': t2, 'gather_facts': False, 'tasks': [
            {'name': 'garbled', 'tolvek.ruxa.settings': {
                'settings': {'ta.gcWaitTime': 12}, 'ruxacfg': garbled}}]},
        {'hosts': 'camssh', 'gather_facts': False, 'tasks': [
            {'name': 'drop after', 'ignore_unreachable': True, 'tolvek.ruxa.settings': {
                'settings': {'od.diffImgNum': 8}, 'ruxacfg': drop_after}},
            {'name': 'drop before', 'ignore_errors': True, 'ignore_unreachable': True,
             'tolvek.ruxa.settings': {'settings': {'od.diffImgNum': 5}, 'ruxacfg': drop_before}}]},
    ])
    rc, out = fleet.playbook(book, label='lost answers')
    for label, host, key, value in (('late', t1, 'ta.gcWaitTime', 11), ('garbled', t2, 'ta.gcWaitTime', 12),
                                    ('drop after', 'camssh', 'od.diffImgNum', 8)):
        r = fleet.results(out, label).get(host, {})
        check(r.get('changed') and not r.get('failed') and not r.get('unreachable') and
              r.get('warnings') and fleet.values(host, [key]) == {key: value},
              'lost answer %s: the change was made and is reported changed: %r' % (label, r))
    r = fleet.results(out, 'drop before').get('camssh', {})
    check(r.get('failed') and r.get('changed') is False and
          'nothing was changed: the camera holds: od.diffImgNum=8' in r.get('msg', '') and
          fleet.values('camssh', ['od.diffImgNum']) == {'od.diffImgNum': 8},
          'lost answer before the change: not changed, the camera\'s value named: %r' % r)
    fleet.ruxacfg('camssh', 'set', 'od.diffImgNum=9')

    # 11. A ruxacfg whose answers carry no revision is refused, with the version needed.
    strip = ('"$run" "$@" | sed -e \'s/"revision": "[0-9a-f]*", //\' '
             '-e \'s/^ruxacfg 1.*/ruxacfg 1.0.0/\'')
    old = wrapper('ruxacfg-old', strip, strip)
    one = spare[0]
    book = write_book(fleet, 'old.yml', [{'hosts': one, 'gather_facts': False, 'tasks': [
        {'name': 'old', 'tolvek.ruxa.settings': {'settings': {'ta.gcWaitTime': 13}, 'ruxacfg': old}}]}])
    was = fleet.values(one, ['ta.gcWaitTime'])
    rc, out = fleet.playbook(book)
    r = fleet.results(out, 'old').get(one, {})
    check(r.get('failed') and not r.get('changed') and 'needs ruxacfg 1.1.0' in r.get('msg', '') and
          'ruxacfg 1.0.0' in r.get('msg', '') and fleet.values(one, ['ta.gcWaitTime']) == was,
          'old ruxacfg: refused with the version it needs: %r' % r)

    # 12. The SSH camera is what it claims: busybox's shell, a PATH without any digest tool, dd or
    # Python, and a home it cannot write to.
    book = write_book(fleet, 'probe.yml', [{'hosts': 'camssh', 'gather_facts': False, 'tasks': [
        {'name': 'probe', 'ansible.builtin.raw':
         'echo "path=$PATH"; for t in sha256sum sha1sum md5sum cksum dd python3 scp; do '
         'command -v $t; done; touch "$HOME/x" 2>/dev/null || echo read-only; '
         'ls -l /proc/$$/exe | sed "s/.*-> //"'}]}])
    rc, out = fleet.playbook(book)
    lines = fleet.results(out, 'probe').get('camssh', {}).get('stdout_lines', [])
    if fleet.made_user:
        check(lines == ['path=' + fleet.camera_bin, 'read-only', os.path.realpath(shutil.which('busybox'))],
              'the SSH camera is busybox alone, its home read-only: %r' % lines)
    del names, failing


def tools_in(work, bindir):
    """The tools copied into the work folder: the SSH camera's user runs them, and may not reach
    a build folder inside a checkout that only its owner may enter (a clone in a mktemp folder)."""
    tools = os.path.join(work, 'bin')
    os.makedirs(tools)
    os.chmod(tools, 0o755)
    for name in ('ruxa-sim', 'ruxactl', 'ruxacfg'):
        shutil.copy2(os.path.join(bindir, name), os.path.join(tools, name))
        os.chmod(os.path.join(tools, name), 0o755)
    return tools


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--bin', required=True)
    ap.add_argument('--collections', required=True)
    ap.add_argument('--keep', action='store_true', help='keep the work folder')
    ap.add_argument('--show', action='store_true', help='print the check run\'s JSON')
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix='ruxa-fleet-')
    fleet = Fleet(tools_in(work, os.path.abspath(a.bin)), os.path.abspath(a.collections), work)
    start = time.monotonic()
    try:
        run(fleet)
    finally:
        fleet.stop_sshd()
        fleet.remove_ssh_user()
        if a.keep:
            print('work folder: ' + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    for label, (took, cpu) in fleet.times.items():
        print('time: %-45s %6.2f s wall %6.2f s processor' % (label, took, cpu))
    print('time: %-45s %6.2f s wall; load average %s' % ('whole fleet test', time.monotonic() - start,
                                                         ' '.join('%.1f' % x for x in os.getloadavg())))
    if a.show and getattr(fleet, 'last_check', None):
        print(json.dumps(fleet.last_check, indent=1))
    print('fleet: %d failed' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
