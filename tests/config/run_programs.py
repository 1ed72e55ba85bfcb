#!/usr/bin/env python3
"""The two programs as users start them.

usage: run_programs.py ZYL_RUN ZYL_RUN_CHECK [EMULATOR...]

Each program is copied into a directory of its own, with or without a
configuration beside it, and started from another working directory (through
EMULATOR, e.g. Wine, when given); its output and exit status are checked.
zyl_run is only run with configurations that fail to load: one that loads
opens the window, whose tests are elsewhere. No display is passed on, so a
launcher that wrongly loaded the working directory's file fails instead of
waiting.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile

VALID = ('{"run_items":{"tools":[],"games":[]},"settings":{"visuals":{"colors":{"background":[0,0,0],'
         '"text":[1,1,1],"selected":[2,2,2],"available":[3,3,3],"missing":[4,4,4]},"sizes":{"window_width":400,'
         '"window_height":300,"heading_font_size":28,"item_font_size":18,"spacing":8,"padding":12}},'
         '"paths":{"steam":"steam"}}}')
VALID_DUMP = ('{"run_items":{"tools":[],"games":[],"workspaces":[]},"settings":{"visuals":{"colors":'
              '{"background":[0,0,0],"text":[1,1,1],"selected":[2,2,2],"available":[3,3,3],"missing":[4,4,4]},'
              '"sizes":{"window_width":400.0,"window_height":300.0,"heading_font_size":28.0,"item_font_size":18.0,'
              '"spacing":8.0,"padding":12.0}},"paths":{"steam":"steam"}}}\n')
BROKEN = '{\n  "run_items": []\n}'
BROKEN_MESSAGE = 'invalid length 0, expected struct RunItems with 3 elements at line 2 column 17'

failures = []


def check(what, got, want):
    if got != want:
        failures.append('%s:\n  got:  %r\n  want: %r' % (what, got, want))


def check_true(what, ok, detail):
    if not ok:
        failures.append('%s: %r' % (what, detail))


def write(path, text):
    with open(path, 'w', encoding='utf-8', newline='') as f:
        f.write(text)


def run(emulator, exe, args, cwd, timeout=120):
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    p = subprocess.run(emulator + [exe] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return p.returncode, p.stdout.decode('utf-8', 'replace'), p.stderr.decode('utf-8', 'replace')


def is_not_found(text):
    # "No such file or directory (os error 2)" on POSIX; the system's own
    # wording on Windows ("The system cannot find the file specified.").
    return text.endswith(' (os error 2)') and len(text) > len(' (os error 2)')


def odd_files(launcher, beside, elsewhere):
    """What is not a regular file, or is one too large, is refused at once,
    without being opened in a way that waits or read until memory runs out."""
    sock_dir = tempfile.mkdtemp(prefix='zyl_sock_')  # socket paths must be short
    sock = socket.socket(socket.AF_UNIX)

    def make_socket():
        sock.bind(os.path.join(sock_dir, 's'))
        os.symlink(os.path.join(sock_dir, 's'), beside)

    cases = (
        # Nobody writes to the FIFO: opening it to read would wait forever.
        ('FIFO', lambda: os.mkfifo(beside), 'not a regular file: it is a FIFO'),
        ('link to /dev/zero', lambda: os.symlink('/dev/zero', beside),
         'not a regular file: it is a character device'),
        ('socket', make_socket, 'not a regular file: it is a socket'),
        ('file over 64 MiB', lambda: open(beside, 'wb').truncate((64 << 20) + 1),
         'the file is 67108865 bytes, more than the 67108864 allowed'),
    )
    try:
        for kind, make, message in cases:
            os.remove(beside)
            make()
            try:
                status, out, err = run([], launcher, [], elsewhere, timeout=10)
            except subprocess.TimeoutExpired:
                failures.append('launcher, %s beside it: still waiting after 10 s' % kind)
                continue
            check('launcher, %s beside it' % kind, (status != 0, out, err),
                  (True, '', 'Failed to load config: %s\n' % message))
    finally:
        sock.close()
        shutil.rmtree(sock_dir, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    zyl_run, zyl_run_check, emulator = sys.argv[1], sys.argv[2], sys.argv[3:]
    root = tempfile.mkdtemp(prefix='zyl_programs_')
    try:
        bin_dir = os.path.join(root, 'bin dir')
        elsewhere = os.path.join(root, 'cwd')
        os.makedirs(bin_dir)
        os.makedirs(elsewhere)
        launcher = shutil.copy(zyl_run, bin_dir)
        checker = shutil.copy(zyl_run_check, bin_dir)
        beside = os.path.join(bin_dir, 'config_zyl_run.json')
        write(os.path.join(elsewhere, 'config_zyl_run.json'), VALID)

        # Nothing beside the executable: the working directory's file is ignored.
        # The report names the file looked for and what makes one.
        status, out, err = run(emulator, launcher, [], elsewhere)
        check_true('launcher, no file beside it: exit status', status != 0, status)
        head = 'Failed to load config: '
        tail = '; zyl_run_import --write makes one from the games and programs installed here\n'
        check_true('launcher, no file beside it: report', err.startswith(head) and err.endswith(tail)
                   and err.count('\n') == 1 and is_not_found(err[len(head):-len(tail)].partition(': ')[2]), err)
        named = err[len(head):].partition(': ')[0]
        check_true('launcher, no file beside it: the file named', named.endswith('config_zyl_run.json')
                   and os.path.basename(os.path.dirname(named.replace('\\', '/'))) == 'bin dir', named)
        check('launcher, no file beside it: stdout', out, '')
        if os.name != 'nt' and not emulator:
            check('launcher, no file beside it: report', err,
                  head + beside + ': No such file or directory (os error 2)' + tail)

        status, out, err = run(emulator, checker, [], elsewhere)
        check('checker, no file beside it: exit status', status, 1)
        check_true('checker, no file beside it: report', out.endswith('\n') and is_not_found(out[:-1]), out)
        check('checker, no file beside it: stderr', err, '')

        # A broken file beside the executable; arguments, even one naming a
        # good file, change nothing.
        write(beside, BROKEN)
        for args in ([], ['config_zyl_run.json'], ['--dump', 'x y', '-']):
            status, out, err = run(emulator, launcher, args, elsewhere)
            check_true('launcher %r: exit status' % args, status != 0, status)
            check('launcher %r: report' % args, err, 'Failed to load config: ' + BROKEN_MESSAGE + '\n')
            check('launcher %r: stdout' % args, out, '')

        # The checker: the file beside it, or one named relative to the working directory.
        status, out, err = run(emulator, checker, [], elsewhere)
        check('checker, broken file: status and line', (status, out, err), (1, BROKEN_MESSAGE + '\n', ''))
        write(beside, VALID)
        check('checker, good file', run(emulator, checker, [], elsewhere), (0, 'ok\n', ''))
        check('checker --dump', run(emulator, checker, ['--dump'], elsewhere), (0, VALID_DUMP, ''))
        write(os.path.join(elsewhere, 'other.json'), '{"run_items": 5}')
        check('checker FILE', run(emulator, checker, ['other.json'], elsewhere),
              (1, 'invalid type: integer `5`, expected struct RunItems at line 1 column 15\n', ''))
        write(os.path.join(elsewhere, '-dash.json'), VALID)
        check('checker -- FILE', run(emulator, checker, ['--dump', '--', '-dash.json'], elsewhere),
              (0, VALID_DUMP, ''))
        for args in (['--bogus'], ['a.json', 'b.json'], ['-x']):
            status, out, err = run(emulator, checker, args, elsewhere)
            check('checker %r: exit status' % args, status, 2)
            check('checker %r: stdout' % args, out, '')
            check_true('checker %r: message on stderr' % args, err != '', err)
        if os.name != 'nt' and not emulator:
            odd_files(launcher, beside, elsewhere)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    for f in failures:
        print('FAIL ' + f)
    print('%d problems' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
