"""The UDP side of simulated Ostrabox modules, on port 5001.

One process holds several modules (--module, repeated), each with its MAC
(prefix 02A9C4E6), IP, mask, default gateway, DHCP flag and name, and each
with its own Modbus side on its IP (the --ostrabox port).

Discovery: the 12 bytes "02A9C4E6FFFF" are answered to the sender with one
75-byte record per module:

    MAC(12 hex) ' ' DHCP("01"|"00") ' ' IP(8 hex) ' ' MASK(8 hex) ' ' GW(8 hex) ' ' NAME(32, blank padded)

in uppercase hex. Configuration: a record of the same form is applied only
by the module whose MAC it carries (hex digits of either case); that module
answers with its new record and moves its Modbus side to a new IP. With DHCP
"01" the module takes an address of its own interface instead of the one in
the record. Datagrams are logged raw.

Faults (control "module fault N KIND [ARG]"): none; silent (answers nothing);
late S (answers after S seconds); junk [COUNT] (COUNT malformed datagrams
before each answer: another prefix, non-hex, 74 and 76 bytes, in turn);
othermac (the answer to a configuration carries another module's MAC);
flood S (malformed datagrams every 5 ms for S seconds after each scan
request, the answer first). "module reset" puts every module back as started.
The socket binds beyond 127/8 only inside a private network (tools/privnet.sh).
"""
import asyncio
import json
import socket
import subprocess
import time

from .udpside import private_network

MODULE_UDP_PORT = 5001
MAC_PREFIX = "02A9C4E6"
SCAN_REQUEST = (MAC_PREFIX + "FFFF").encode("ascii")
HEX = set("0123456789abcdefABCDEF")
RECORD_LEN = 75


def hex_address(dotted):
    return "".join("%02X" % int(p) for p in dotted.split("."))


def dotted_address(hex8):
    return ".".join(str(int(hex8[i:i + 2], 16)) for i in range(0, 8, 2))


def record(mod, mac=None):
    """The 75-byte record of a module (uppercase hex, name padded with blanks)."""
    text = "%s %s %s %s %s %s" % (mac or mod["MAC"], mod["DHCP"], hex_address(mod["IP"]),
                                  hex_address(mod["SubMask"]), hex_address(mod["Gateway"]),
                                  mod["Name"][:32].ljust(32))
    return text.encode("latin-1")


def parse_record(data):
    """{"MAC", "DHCP", "IP", "SubMask", "Gateway", "Name"} of a well-formed record, or None."""
    if len(data) != RECORD_LEN:
        return None
    text = data.decode("latin-1")
    fields = (text[0:12], text[16:24], text[25:33], text[34:42])
    if any(not set(f) <= HEX for f in fields) or text[13:15] not in ("00", "01"):
        return None
    if any(text[i] != " " for i in (12, 15, 24, 33, 42)):
        return None
    return {"MAC": text[0:12].upper(), "DHCP": text[13:15], "IP": dotted_address(text[16:24]),
            "SubMask": dotted_address(text[25:33]), "Gateway": dotted_address(text[34:42]),
            "Name": text[43:75].rstrip(" ")}


JUNK = (b"0123ABCDFFFF 00 0A4D0003 FFFFFF00 0A4D0001 " + b"x" * 32,      # another prefix
        b"02A9C4E6ZZ01 00 0A4D00G3 FFFFFF00 0A4D0001 " + b"y" * 32,      # non-hex
        b"02A9C4E60099 00 0A4D0009 FFFFFF00 0A4D0001 " + b"z" * 31,      # 74 bytes
        b"02A9C4E60099 00 0A4D0009 FFFFFF00 0A4D0001 " + b"z" * 33)      # 76 bytes


def parse_module(text):
    """"mac=02A9C4E60001,ip=10.77.0.3,mask=...,gw=...,dhcp=00|01,name=..." (name last, may hold blanks)."""
    out = {"SubMask": "255.255.255.0", "Gateway": "10.77.0.1", "DHCP": "00", "Name": ""}
    keys = {"mac": "MAC", "ip": "IP", "mask": "SubMask", "gw": "Gateway", "dhcp": "DHCP", "name": "Name"}
    rest = text
    while rest:
        key, sep, value = rest.partition("=")
        if not sep or key not in keys:
            raise ValueError("module fields are mac, ip, mask, gw, dhcp, name: %s" % text)
        if key == "name":
            out["Name"], rest = value, ""
        else:
            value, _, rest = value.partition(",")
            out[keys[key]] = value
    mac = out.get("MAC", "").replace("-", "").upper()
    if len(mac) != 12 or not set(mac) <= HEX or not mac.startswith(MAC_PREFIX) or mac.endswith("FFFF"):
        raise ValueError("a module's MAC is 02A9C4E6 and 4 hex digits (not FFFF): %s" % text)
    out["MAC"] = mac
    if "IP" not in out or out["DHCP"] not in ("00", "01") or len(out["Name"]) > 32:
        raise ValueError("a module needs ip=, dhcp 00 or 01, a name of at most 32 characters: %s" % text)
    for key in ("IP", "SubMask", "Gateway"):
        hex_address(out[key])
    return out


def interface_addresses():
    """IPv4 addresses of this network namespace's interfaces other than lo."""
    try:
        out = subprocess.run(["ip", "-o", "-4", "addr", "show"], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    addrs = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) > 3 and parts[1] != "lo" and parts[2] == "inet":
            addrs.append(parts[3].split("/")[0])
    return addrs


class ModulesUdp(asyncio.DatagramProtocol):
    def __init__(self, modules):
        self.modules = modules      # list of dicts; "sim" is the module's Modbus side
        self.started = [{k: m[k] for k in ("DHCP", "IP", "SubMask", "Gateway", "Name")} for m in modules]
        self.log = []
        self.transport = None

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, addr):
        entry = {"t": time.time(), "from": "%s:%d" % addr, "data": data.hex(), "replies": []}
        self.log.append(entry)
        if data[:12] == SCAN_REQUEST:
            for mod in self.modules:
                self.answer(mod, record(mod), addr, entry)
            return
        cfg = parse_record(data)
        if cfg is None:
            return
        for mod in self.modules:
            if mod["MAC"] == cfg["MAC"] and mod["fault"] != "silent":
                self.apply(mod, cfg)
                mac = None
                if mod["fault"] == "othermac":
                    others = [m["MAC"] for m in self.modules if m is not mod]
                    mac = others[0] if others else MAC_PREFIX + "0000"
                self.answer(mod, record(mod, mac), addr, entry)

    def apply(self, mod, cfg):
        old_ip = mod["IP"]
        for key in ("DHCP", "IP", "SubMask", "Gateway", "Name"):
            mod[key] = cfg[key]
        if cfg["DHCP"] == "01":
            taken = {m["IP"] for m in self.modules if m is not mod}
            free = [a for a in interface_addresses() if a not in taken]
            mod["IP"] = old_ip if old_ip in free or not free else free[0]
        if mod["IP"] != old_ip and mod.get("sim") is not None:
            asyncio.get_running_loop().create_task(mod["sim"].move_tcp(mod["IP"]))

    def answer(self, mod, reply, addr, entry):
        if mod["fault"] == "silent":
            return
        out = []
        if mod["fault"] == "junk":
            out = [JUNK[k % len(JUNK)] for k in range(int(mod["arg"] or 4))]
        out.append(reply)
        entry["replies"].append(reply.hex())
        if mod["fault"] == "flood":
            self.transport.sendto(reply, addr)
            asyncio.get_running_loop().create_task(self.flood(addr, time.monotonic() + float(mod["arg"] or 1.0)))
            return
        if mod["fault"] == "late":
            loop = asyncio.get_running_loop()
            for d in out:
                loop.call_later(float(mod["arg"] or 1.0), self.transport.sendto, d, addr)
        else:
            for d in out:
                self.transport.sendto(d, addr)

    async def flood(self, addr, until):
        k = 0
        while time.monotonic() < until:
            self.transport.sendto(JUNK[k % len(JUNK)], addr)
            k += 1
            await asyncio.sleep(0.005)

    def command(self, args):
        """Control command "module ..."; the reply text."""
        sub = args[0] if args else "list"
        if sub == "list":
            return json.dumps([{k: m[k] for k in ("MAC", "IP", "SubMask", "Gateway", "DHCP", "Name", "fault")}
                               for m in self.modules])
        if sub == "log":
            if len(args) > 1 and args[1] == "clear":
                self.log.clear()
                return "cleared"
            return json.dumps(self.log)
        if sub == "reset":
            for mod, first in zip(self.modules, self.started):
                self.apply(mod, dict(first, MAC=mod["MAC"]))
                mod["fault"], mod["arg"] = "none", None
            return "reset"
        if sub == "fault":
            mod = self.modules[int(args[1])]
            kind = args[2] if len(args) > 2 else "none"
            if kind not in ("none", "silent", "late", "junk", "othermac", "flood"):
                raise ValueError("module faults are none, silent, late S, junk [COUNT], othermac and flood S")
            mod["fault"], mod["arg"] = kind, (args[3] if len(args) > 3 else None)
            return kind
        # "module N COMMAND ...": a command for module N's Modbus side.
        mod = self.modules[int(sub)]
        return mod["sim"].command(" ".join(args[1:]))


async def serve_modules(modules, host):
    """Binds the modules' UDP side; broadcasts reach it on 0.0.0.0."""
    inside = private_network()
    if not host.startswith("127.") and not inside:
        raise OSError("the modules' UDP side runs only inside a private network (tools/privnet.sh)")
    for mod in modules:
        mod.setdefault("fault", "none")
        mod.setdefault("arg", None)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.bind(("0.0.0.0" if inside else host, MODULE_UDP_PORT))
    loop = asyncio.get_running_loop()
    _, proto = await loop.create_datagram_endpoint(lambda: ModulesUdp(modules), sock=sock)
    return proto
