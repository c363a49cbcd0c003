#!/usr/bin/python3
"""The network tests' servers, checked with pyserial's own client before any client of ours uses
them: ser2net and our RFC 2217 server in front of a strict-line simulator, and the fault proxy.

  servers_selftest.py VELKORIN_SIM

Prints one line per check and "N passed, N failed"; exits 1 when a check failed.
"""

import os
import socket
import subprocess
import sys
import time

import serial

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import servers  # noqa: E402

MAC_QUERY = b":O4F\r"
MAC_REPLY = b":O001A2B3C4D5EFD\r"
results = []


def check(name, ok, detail=""):
    results.append(ok)
    print("%s %s%s" % ("ok  " if ok else "FAIL", name, (": " + detail) if detail else ""),
          flush=True)


def ask(url, wait_s=2.0):
    """The reply to the MAC query through pyserial's client; b"" when none came in `wait_s`."""
    port = serial.serial_for_url(url, baudrate=115200, timeout=wait_s)
    try:
        port.reset_input_buffer()
        port.write(MAC_QUERY)
        return port.read(len(MAC_REPLY))
    finally:
        port.close()


def start_script(script, *args):
    process = subprocess.Popen([sys.executable, os.path.join(HERE, script), *args],
                               stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline().strip()
    if not line.isdigit():
        servers.stop_process(process)
        raise RuntimeError("%s printed no port" % script)
    return process, int(line)


def received(host, port, wait_s=2.0, limit=1 << 16):
    """What a plain TCP client gets before the server closes (or `wait_s` passes)."""
    data = b""
    with socket.create_connection((host, port), timeout=wait_s) as s:
        try:
            while len(data) < limit:
                piece = s.recv(4096)
                if not piece:
                    return data + b"<closed>"
                data += piece
        except socket.timeout:
            pass
    return data


def main(sim_program):
    with servers.Simulator(sim_program, "--strict-line") as sim:
        with servers.Ser2net(sim.path, line="9600e71") as s2n:
            for name in ("rfc2217", "rfc2217_v6"):
                # ser2net does not acknowledge SET-CONTROL (modem lines) on a terminal.
                reply = ask(s2n.urls[name] + "?ign_set_control")
                check("ser2net %s (line 9600e71, set by the client)" % name, reply == MAC_REPLY,
                      repr(reply))
            for name in ("socket", "socket_v6"):
                reply = ask(s2n.urls[name])
                check("ser2net %s (line set to 115200n81 by ser2net)" % name, reply == MAC_REPLY,
                      repr(reply))
            for name in ("socket_wrong_line", "socket_wrong_line_v6"):
                reply = ask(s2n.urls[name], wait_s=0.5)
                check("ser2net %s: at 9600e71 the unit stays silent" % name, reply == b"",
                      repr(reply))
            # A second client on a held connection: accepted, told, closed.
            held = serial.serial_for_url(s2n.urls["socket"], baudrate=115200, timeout=1)
            try:
                host_port = s2n.urls["socket"].split("//")[1]
                host, port = host_port.rsplit(":", 1)
                second = received(host, int(port))
                check("ser2net: a second raw client is told the port is in use and closed",
                      second == b"Port already in use\r\n<closed>", repr(second))
            finally:
                held.close()

        server, port = start_script("rfc2217_server.py", "--device", sim.path)
        try:
            # No ?ign_set_control: our server acknowledges the modem lines without touching them.
            reply = ask("rfc2217://127.0.0.1:%d" % port)
            check("our RFC 2217 server", reply == MAC_REPLY, repr(reply))
            reply = ask("rfc2217://127.0.0.1:%d" % port, wait_s=0.5)
            check("our RFC 2217 server again (one client after another)", reply == MAC_REPLY,
                  repr(reply))

            proxies = []
            try:
                for faults in (["--split"], ["--delay-ms", "100"], ["--banner", "hello\\r\\n"]):
                    proxy, proxy_port = start_script("fault_proxy.py", "--target",
                                                     "127.0.0.1:%d" % port, *faults)
                    proxies.append(proxy)
                    if faults[0] == "--banner":
                        # The server's own opening may follow in the same read when the
                        # machine is busy: the banner has to come before it.
                        got = received("127.0.0.1", proxy_port, wait_s=0.5, limit=7)
                        check("proxy --banner comes first", got.startswith(b"hello\r\n"),
                              repr(got))
                        continue
                    started = time.monotonic()
                    reply = ask("rfc2217://127.0.0.1:%d" % proxy_port)
                    took = time.monotonic() - started
                    check("proxy %s, pyserial's rfc2217 client (%.2f s)" % (" ".join(faults), took),
                          reply == MAC_REPLY and (faults[0] != "--delay-ms" or took >= 0.4),
                          repr(reply))
                for faults, want in ((["--close-at-once"], b"<closed>"),
                                     (["--silent"], b""),
                                     (["--flood", "--limit", "65536"], None),
                                     (["--long-subneg", "--limit", "65536"], None)):
                    proxy, proxy_port = start_script("fault_proxy.py", *faults)
                    proxies.append(proxy)
                    got = received("127.0.0.1", proxy_port, wait_s=0.5)
                    if want is not None:
                        ok = got == want
                    elif faults[0] == "--flood":
                        ok = len(got) >= 65536
                    else:
                        ok = got.startswith(b"\xff\xfa\x2c") and b"\xff\xf0" not in got
                    check("proxy %s" % faults[0], ok, repr(got[:24]))
                proxy, proxy_port = start_script("fault_proxy.py", "--refuse-comport")
                proxies.append(proxy)
                try:
                    ask("rfc2217://127.0.0.1:%d" % proxy_port)
                    check("proxy --refuse-comport makes pyserial's client fail", False)
                except serial.SerialException as e:
                    check("proxy --refuse-comport makes pyserial's client fail", True, str(e))
                proxy, proxy_port = start_script("fault_proxy.py", "--target",
                                                 "127.0.0.1:%d" % port, "--cut-after", "5")
                proxies.append(proxy)
                got = received("127.0.0.1", proxy_port)
                check("proxy --cut-after 5", len(got) == 5 + len(b"<closed>") and
                      got.endswith(b"<closed>"), repr(got))
            finally:
                statuses = [servers.stop_process(proxy) for proxy in proxies]
                check("every fault proxy stops on SIGTERM", statuses == [0] * len(statuses),
                      repr(statuses))
        finally:
            check("our RFC 2217 server stops on SIGTERM", servers.stop_process(server) == 0)
    failed = results.count(False)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
