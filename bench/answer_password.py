#!/usr/bin/env python3
"""Runs a command on a terminal of its own and answers each password request with the given
password, as a user at the keyboard would: barezip asks on its terminal and never reads a
password from its arguments, and 7zz asks the same way when given none. Prints, on standard
error, the command's own wall time without the time its requests waited for their answer, and
its CPU time. Usage: answer_password.py PASSWORD COMMAND [ARG...]"""
import os
import pty
import sys
import time

PROMPTS = (b"Cancel all)", b"Enter password")

password = sys.argv[1].encode()
started = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
seen = b""
waited = 0.0
while True:
    try:
        data = os.read(fd, 4096)
    except OSError:  # the terminal closes when the command ends
        break
    if not data:
        break
    seen += data
    if any(prompt in seen for prompt in PROMPTS):
        asked = time.monotonic()
        time.sleep(0.01)  # the program turns the echo off after its prompt
        os.write(fd, password + b"\n")
        waited += time.monotonic() - asked
        seen = b""
_, status, usage = os.wait4(pid, 0)
print("wall_ms %.1f cpu_ms %.1f" % ((time.monotonic() - started - waited) * 1e3,
                                    (usage.ru_utime + usage.ru_stime) * 1e3), file=sys.stderr)
sys.exit(os.waitstatus_to_exitcode(status))
