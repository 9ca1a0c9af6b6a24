#!/usr/bin/env python3
"""relay.py LISTEN-PORT TARGET-PORT RECORD - a TCP relay on 127.0.0.1 that
records the sessions passing through it.

The forwarding test lets the partner board connect here instead of to the
board under test, so that both directions of every forwarding session are on
record: RECORD.out holds the bytes from the caller to the target, RECORD.in
those from the target back to the caller, each exactly as sent, and RECORD
lists every chunk in order ("--- session N", then "> " or "< ", its length
and the bytes shown as a Python literal). The relay runs until it is killed.
"""
import socket
import sys
import threading

listen_port, target_port, record = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
lock = threading.Lock()


def note(line, raw=None, data=b""):
    with lock:
        with open(record, "a") as f:
            f.write(line + "\n")
        if raw:
            with open(raw, "ab") as f:
                f.write(data)


def pump(src, dst, mark, raw):
    while True:
        try:
            data = src.recv(65536)
        except OSError:
            data = b""
        if not data:
            break
        note("%s %d %r" % (mark, len(data), data), raw, data)
        try:
            dst.sendall(data)
        except OSError:
            break
    note("%s closed" % mark)
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", listen_port))
server.listen(5)
open(record, "a").close()
session = 0
while True:
    caller, _ = server.accept()
    session += 1
    try:
        target = socket.create_connection(("127.0.0.1", target_port), timeout=10)
        target.settimeout(None)
    except OSError as e:
        note("--- session %d: cannot reach port %d: %s" % (session, target_port, e))
        caller.close()
        continue
    note("--- session %d" % session)
    threading.Thread(target=pump, args=(caller, target, ">", record + ".out"), daemon=True).start()
    threading.Thread(target=pump, args=(target, caller, "<", record + ".in"), daemon=True).start()
