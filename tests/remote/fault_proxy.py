#!/usr/bin/python3
"""A TCP proxy on loopback that forwards to a target with faults, for the network-port tests.

  fault_proxy.py [--target HOST:PORT] [--host 127.0.0.1] [--port 0] FAULT...

Prints the port it listens on, alone on a line, when ready; serves every client that comes (each
with its own upstream connection) until SIGTERM or SIGINT, then exits 0.

Faults that forward (they combine; --target needed):
  --delay-ms N      hold every piece N ms, each way (order kept)
  --cut-after N     after N bytes from the server to the client, close both sides
  --cut-connection K  cut only the Kth connection (from 1), so a run that connects more than
                    once (a write reads first) is cut where the test wants
  --split           server to client one byte per TCP segment; when the server speaks Telnet
                    (its first byte is IAC), an IAC NOP and a COM-PORT NOTIFY-MODEMSTATE
                    (IAC SB 44 107 x IAC SE) go between data bytes
  --banner TEXT     send TEXT first (\\r, \\n and \\\\ are read as escapes), then forward
Faults that stand in for the server (no upstream is opened; one at a time):
  --silent          accept, read and discard, say nothing
  --refuse-comport  a Telnet server that answers WILL COM-PORT-OPTION (IAC WILL 44) with
                    IAC DONT 44, takes BINARY and SUPPRESS-GO-AHEAD, and discards data
  --close-at-once   accept, then close at once (a server whose port another client holds)
  --flood           send bytes without end (until the client goes, or --limit bytes)
  --long-subneg     send IAC SB 44 and then bytes without IAC SE, without end (same bound)
  --limit N         the bound of --flood and --long-subneg (default 256 MiB)
"""

import argparse
import asyncio
import signal
import socket
import sys

IAC, DONT, DO, WONT, WILL, SB, SE, NOP = 255, 254, 253, 252, 251, 250, 240, 241
BINARY, SGA, COM_PORT = 0, 3, 44
NOTIFY_MODEMSTATE = 107
INSERT = bytes([IAC, NOP, IAC, SB, COM_PORT, NOTIFY_MODEMSTATE, 0x30, IAC, SE])


def parse_target(text):
    host, sep, port = text.rpartition(":")
    if not sep or not port.isdigit():
        raise argparse.ArgumentTypeError("expected HOST:PORT, got %r" % text)
    return host.strip("[]"), int(port)


def unescape(text):
    return text.replace("\\\\", "\0").replace("\\r", "\r").replace("\\n", "\n").replace("\0", "\\")


class TelnetUnits:
    """Cuts a Telnet stream into units (a data byte, IAC IAC, a command, a sub-negotiation), so
    that something can go between data bytes without landing inside a command."""

    def __init__(self):
        self.state = "data"

    def feed(self, byte):
        """True when `byte` ends a data unit."""
        s = self.state
        if s == "data":
            if byte == IAC:
                self.state = "iac"
                return False
            return True
        if s == "iac":
            if byte == IAC:
                self.state = "data"
                return True
            self.state = {SB: "sb", WILL: "opt", WONT: "opt", DO: "opt", DONT: "opt"}.get(byte,
                                                                                         "data")
            return False
        if s == "opt":
            self.state = "data"
            return False
        if s == "sb":
            if byte == IAC:
                self.state = "sb-iac"
            return False
        # sb-iac
        self.state = "data" if byte == SE else "sb"
        return False


class Proxy:
    def __init__(self, args):
        self.args = args
        self.tasks = set()
        self.connections = 0

    async def handle(self, reader, writer):
        task = asyncio.current_task()
        self.tasks.add(task)
        sock = writer.get_extra_info("socket")
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            await self.serve(reader, writer)
        except (ConnectionError, asyncio.IncompleteReadError, OSError):
            pass
        finally:
            writer.close()
            self.tasks.discard(task)

    async def serve(self, reader, writer):
        a = self.args
        self.connections += 1
        cut = a.cut_after if a.cut_connection in (None, self.connections) else None
        if a.close_at_once:
            return
        if a.silent:
            while await reader.read(4096):
                pass
            return
        if a.refuse_comport:
            await self.refuse_comport(reader, writer)
            return
        if a.flood or a.long_subneg:
            await self.flood(reader, writer)
            return
        if a.banner is not None:
            writer.write(unescape(a.banner).encode())
            await writer.drain()
        up_reader, up_writer = await asyncio.open_connection(*a.target)
        up_writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            done = asyncio.Event()
            jobs = [asyncio.ensure_future(self.pump(reader, up_writer, False, done, cut)),
                    asyncio.ensure_future(self.pump(up_reader, writer, True, done, cut))]
            await done.wait()
            for job in jobs:
                job.cancel()
            await asyncio.gather(*jobs, return_exceptions=True)
        finally:
            up_writer.close()

    async def pump(self, source, sink, from_server, done, cut):
        """Forwards one way; sets `done` when either side ends or the cut comes."""
        a = self.args
        queue = asyncio.Queue()
        loop = asyncio.get_running_loop()

        async def send():
            sent = 0
            units = TelnetUnits()
            telnet = None
            while True:
                due, data = await queue.get()
                if data is None:
                    return
                delay = due - loop.time()
                if delay > 0:
                    await asyncio.sleep(delay)
                if from_server and cut is not None:
                    data = data[:cut - sent]
                if from_server and a.split:
                    if telnet is None:
                        telnet = data[0] == IAC
                    for byte in data:
                        sink.write(bytes([byte]))
                        await sink.drain()
                        if telnet and units.feed(byte):
                            for extra in INSERT:
                                sink.write(bytes([extra]))
                                await sink.drain()
                else:
                    sink.write(data)
                    await sink.drain()
                sent += len(data)
                if from_server and cut is not None and sent >= cut:
                    done.set()  # the cut: both sides close now
                    return

        sender = asyncio.ensure_future(send())
        try:
            if from_server and cut == 0:
                return
            while not sender.done():
                data = await source.read(4096)
                queue.put_nowait((loop.time() + a.delay_ms / 1000.0, data or None))
                if not data:
                    break
            await sender
        except (ConnectionError, OSError):
            pass
        finally:
            sender.cancel()
            done.set()

    async def refuse_comport(self, reader, writer):
        state, option_verb = "data", None
        while True:
            data = await reader.read(4096)
            if not data:
                return
            for byte in data:
                if state == "data":
                    state = "iac" if byte == IAC else "data"
                elif state == "iac":
                    if byte in (WILL, WONT, DO, DONT):
                        state, option_verb = "opt", byte
                    elif byte == SB:
                        state = "sb"
                    else:
                        state = "data"
                elif state == "opt":
                    state = "data"
                    ok = byte in (BINARY, SGA)
                    if option_verb == WILL:
                        writer.write(bytes([IAC, DO if ok else DONT, byte]))
                    elif option_verb == DO:
                        writer.write(bytes([IAC, WILL if ok else WONT, byte]))
                elif state == "sb":
                    state = "sb-iac" if byte == IAC else "sb"
                else:
                    state = "data" if byte == SE else "sb"
            await writer.drain()

    async def flood(self, reader, writer):
        a = self.args
        chunk = bytes([0x01]) * 4096 if a.long_subneg else b":O0123456789ABCDEF\r" * 200
        if a.long_subneg:
            writer.write(bytes([IAC, SB, COM_PORT]))
        reading = asyncio.ensure_future(reader.read(4096))
        sent = 0
        try:
            while sent < a.limit:
                writer.write(chunk)
                await writer.drain()
                sent += len(chunk)
                if reading.done():
                    if not reading.result():
                        return  # the client went
                    reading = asyncio.ensure_future(reader.read(4096))
        finally:
            reading.cancel()


async def run(args):
    proxy = Proxy(args)
    server = await asyncio.start_server(proxy.handle, args.host, args.port)
    port = server.sockets[0].getsockname()[1]
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    print(port, flush=True)
    await stop.wait()
    server.close()
    for task in list(proxy.tasks):
        task.cancel()
    await asyncio.gather(*proxy.tasks, return_exceptions=True)
    await server.wait_closed()


def main(argv):
    parser = argparse.ArgumentParser(
        description="A TCP proxy on loopback with faults.",
        epilog=__doc__.split("\n\n", 2)[2], formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--target", type=parse_target, help="HOST:PORT to forward to")
    parser.add_argument("--host", default="127.0.0.1", help="loopback address (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=0, help="TCP port (default 0: a free one)")
    parser.add_argument("--delay-ms", type=int, default=0)
    parser.add_argument("--cut-after", type=int)
    parser.add_argument("--cut-connection", type=int)
    parser.add_argument("--split", action="store_true")
    parser.add_argument("--banner")
    stand_in = parser.add_mutually_exclusive_group()
    for name in ("--silent", "--refuse-comport", "--close-at-once", "--flood", "--long-subneg"):
        stand_in.add_argument(name, action="store_true")
    parser.add_argument("--limit", type=int, default=256 << 20)
    args = parser.parse_args(argv)
    stands_in = (args.silent or args.refuse_comport or args.close_at_once or args.flood
                 or args.long_subneg)
    if not stands_in and args.target is None:
        parser.error("--target HOST:PORT is needed unless the proxy stands in for the server")
    if args.delay_ms < 0 or (args.cut_after is not None and args.cut_after < 0):
        parser.error("--delay-ms and --cut-after take a count from 0")
    asyncio.run(run(args))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
