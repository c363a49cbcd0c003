#!/usr/bin/python3
"""An RFC 2217 (Telnet COM-PORT) server for the tests, on pyserial's PortManager.

  rfc2217_server.py --device PTY [--host 127.0.0.1] [--port 0] [--speed 9600] [-v]

Serves one serial device (a simulator's pseudo-terminal) on one loopback port, one client at a
time: a client that comes while another is served is accepted and closed at once, as a device
server whose port is held. Prints the port it listens on, alone on a line, when ready; stops on
SIGTERM or SIGINT and exits 0.

A pseudo-terminal has no modem lines (setting or reading them fails with ENOTTY), so this server
never touches them: SET-CONTROL requests for DTR, RTS or BREAK are acknowledged without effect,
and the modem state reads CTS, DSR and CD on. Line settings a pseudo-terminal refuses (Linux keeps
it at 8 data bits, no parity) are answered with the setting in force, as RFC 2217 asks.
"""

import argparse
import logging
import select
import signal
import socket
import sys
import termios
import threading

import serial
import serial.rfc2217


class ModemlessSerial(serial.Serial):
    """A serial port without modem lines: their setters do nothing, their getters are fixed."""

    def _update_rts_state(self):
        pass

    def _update_dtr_state(self):
        pass

    def _update_break_state(self):
        pass

    @property
    def cts(self):
        return True

    @property
    def dsr(self):
        return True

    @property
    def ri(self):
        return False

    @property
    def cd(self):
        return True

    def _reconfigure_port(self, force_update=False):
        # PortManager restores the old value and reports it on ValueError only.
        try:
            super()._reconfigure_port(force_update)
        except (serial.SerialException, termios.error) as e:
            raise ValueError(str(e))


class Server:
    def __init__(self, device, host, port, speed, logger):
        self.logger = logger
        self.serial = ModemlessSerial(device, baudrate=speed, timeout=0.05)
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self.listener = socket.socket(family, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.stopping = threading.Event()
        self.wake_r, self.wake_w = socket.socketpair()
        self.client = None

    def stop(self):
        self.stopping.set()
        self.wake_w.send(b"x")

    def serve(self):
        while not self.stopping.is_set():
            ready, _, _ = select.select([self.listener, self.wake_r], [], [])
            if self.wake_r in ready:
                break
            connection, address = self.listener.accept()
            self.logger.info("client %s", address)
            try:
                self.serve_client(connection)
            except OSError as e:  # the client went early
                self.logger.info("client %s: %s", address, e)
            except Exception:  # one client's trouble does not end the server
                self.logger.exception("client %s", address)
        self.listener.close()
        self.serial.close()

    def serve_client(self, connection):
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        write_lock = threading.Lock()

        class Writer:
            def write(self, data):
                with write_lock:
                    connection.sendall(data)

        manager = serial.rfc2217.PortManager(self.serial, Writer(), self.logger)
        done = threading.Event()
        self.serial.reset_input_buffer()

        def device_to_network():
            while not done.is_set():
                try:
                    data = self.serial.read(self.serial.in_waiting or 1)
                    if data:
                        Writer().write(b"".join(manager.escape(data)))
                except (OSError, serial.SerialException) as e:
                    self.logger.info("device: %s", e)
                    break
            done.set()

        reader = threading.Thread(target=device_to_network, daemon=True)
        reader.start()
        try:
            while not done.is_set() and not self.stopping.is_set():
                ready, _, _ = select.select([connection, self.listener, self.wake_r], [], [], 0.5)
                if self.wake_r in ready:
                    break
                if self.listener in ready:
                    # One client at a time: a second one finds the port held.
                    other, address = self.listener.accept()
                    self.logger.info("busy: closing %s", address)
                    other.close()
                if connection in ready:
                    data = connection.recv(4096)
                    if not data:
                        break
                    payload = b"".join(manager.filter(data))
                    if payload:
                        self.serial.write(payload)
        except OSError as e:
            self.logger.info("network: %s", e)
        finally:
            done.set()
            reader.join()
            connection.close()
            self.logger.info("client gone")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--device", required=True, help="the serial device to serve")
    parser.add_argument("--host", default="127.0.0.1", help="loopback address (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=0, help="TCP port (default 0: a free one)")
    parser.add_argument("--speed", type=int, default=9600,
                        help="the device's line until a client sets it (default 9600)")
    parser.add_argument("-v", "--verbose", action="store_true", help="log to stderr")
    args = parser.parse_args(argv)
    logging.basicConfig(level=logging.DEBUG if args.verbose else logging.WARNING,
                        format="rfc2217_server: %(message)s")
    server = Server(args.device, args.host, args.port, args.speed,
                    logging.getLogger("rfc2217_server"))
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: server.stop())
    print(server.port, flush=True)
    server.serve()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
