"""The UDP side of a simulated network gateway, on port 3250.

Discovery: a datagram "Module Scan" (with its NUL) is answered to its sender
with the gateway's identity as 12 fields "KEY = VALUE;" (the program reads
them by position: 3 MAC, 4 IP, 5 SN, 6 GW, 7 DHCP, 9 HN, 10 DNS1, 11 DNS2).
Configuration: a text "Configure: MAC;Password: PW;IP = ...;SN = ...;GW = ...;
DHCP = ON|OFF;HN = ...;DNS1 = ...;DNS2 = ...;" whose MAC and password match
is applied (a new IP moves the Modbus side there) and answered with a short
datagram "OK"; anything else gets no answer.

Datagrams are logged raw. Faults: "silent" answers nothing, "late" answers
after a delay, "oversize" sends before each answer a scan reply of another
MAC padded with blanks to 1067 bytes (one more than a reply can be). The socket binds beyond 127/8 only inside a private network
(tools/privnet.sh), since discovery is broadcast.
"""
import asyncio
import socket
import time

GATEWAY_UDP_PORT = 3250
OVERSIZE = 1067  # one byte more than the program takes as a scan reply
FIELDS = ("MAC", "IP", "SN", "GW", "DHCP", "HN", "DNS1", "DNS2")


def private_network():
    """True when /proc/net/dev lists lo and kv* interfaces only."""
    try:
        with open("/proc/net/dev", encoding="ascii") as fh:
            names = [line.split(":", 1)[0].strip() for line in fh.readlines()[2:]]
    except OSError:
        return False
    return bool(names) and all(n == "lo" or n.startswith("kv") for n in names)


def scan_reply(ident):
    """The 12 fields of a reply; the keys are this simulator's own."""
    fields = [("Device", "KolvGW"), ("Firmware", "1.07"), ("Serial", ident.get("serial", "4711")),
              ("MAC-Address", ident["MAC"]), ("IP-Address", ident["IP"]), ("Netmask", ident["SN"]),
              ("Router", ident["GW"]), ("DHCP", ident["DHCP"]), ("Port", str(ident.get("port", 502))),
              ("Hostname", ident["HN"]), ("DNS1", ident["DNS1"]), ("DNS2", ident["DNS2"])]
    return "".join("%s = %s;" % kv for kv in fields).encode("latin-1")


def parse_config(text):
    """{"MAC", "Password", "IP", ...} of a configuration text, or None."""
    if not text.startswith("Configure: "):
        return None
    parts = text[len("Configure: "):].split(";")
    if len(parts) < 10 or not parts[1].startswith("Password: "):
        return None
    out = {"MAC": parts[0], "Password": parts[1][len("Password: "):]}
    for part, key in zip(parts[2:9], FIELDS[1:]):
        prefix = key + " = "
        if not part.startswith(prefix):
            return None
        out[key] = part[len(prefix):]
    return out


class GatewayUdp(asyncio.DatagramProtocol):
    def __init__(self, sim, ident, password):
        self.sim = sim
        self.ident = dict(ident)
        self.password = password
        self.log = []
        self.fault = "none"
        self.delay = 0.0
        self.transport = None

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, addr):
        entry = {"t": time.time(), "from": "%s:%d" % addr, "data": data.hex(), "reply": None}
        self.log.append(entry)
        reply = self.answer(data)
        if reply is None or self.fault == "silent":
            return
        entry["reply"] = reply.hex()
        if self.fault == "late":
            asyncio.get_running_loop().call_later(self.delay, self.transport.sendto, reply, addr)
            return
        if self.fault == "oversize":
            other = scan_reply(dict(self.ident, MAC="02-00-00-00-00-99"))
            self.transport.sendto(other.ljust(OVERSIZE, b" "), addr)
        self.transport.sendto(reply, addr)

    def answer(self, data):
        if data.rstrip(b"\0") == b"Module Scan":
            return scan_reply(self.ident)
        cfg = parse_config(data.split(b"\0", 1)[0].decode("latin-1"))
        if cfg is None or cfg["MAC"] != self.ident["MAC"] or cfg["Password"] != self.password:
            return None
        moved = cfg["IP"] != self.ident["IP"]
        for key in FIELDS[1:]:
            self.ident[key] = cfg[key]
        if moved:
            asyncio.get_running_loop().create_task(self.sim.move_tcp(cfg["IP"]))
        return b"OK"

    def command(self, args):
        """Control command "udp ..."; the reply text."""
        import json
        sub = args[0] if args else "identity"
        if sub == "identity":
            return json.dumps(self.ident)
        if sub == "log":
            if len(args) > 1 and args[1] == "clear":
                self.log.clear()
                return "cleared"
            return json.dumps(self.log)
        if sub == "fault":
            kind = args[1] if len(args) > 1 else "none"
            if kind not in ("none", "silent", "late", "oversize"):
                raise ValueError("udp fault is none, silent, late or oversize")
            self.fault = kind
            self.delay = float(args[2]) if len(args) > 2 else 1.0
            return kind
        raise ValueError("unknown udp command %s" % sub)


async def serve_udp(sim, host, ident, password, port=GATEWAY_UDP_PORT):
    """Binds the gateway's UDP side; broadcasts reach it on 0.0.0.0."""
    if not host.startswith("127.") and not private_network():
        raise OSError("the gateway's UDP side runs only inside a private network (tools/privnet.sh)")
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    # Several simulated gateways of one device side all hear a broadcast.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.bind(("0.0.0.0" if private_network() else host, port))
    loop = asyncio.get_running_loop()
    _, proto = await loop.create_datagram_endpoint(lambda: GatewayUdp(sim, ident, password), sock=sock)
    return proto
