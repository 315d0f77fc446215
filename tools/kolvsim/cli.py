"""Argument parsing and start-up of the simulator."""
import argparse
import asyncio
import json
import os
import signal
import sys

from .meter import Meter
from .server import Simulator, is_loopback
from .moduleudp import parse_module, serve_modules
from .udpside import private_network, serve_udp

USAGE = """\
Transports (one of them):
  --tcp PORT        Modbus/TCP gateway: every --unit is a meter, absent units
                    get exception 0x0B; PORT 0 picks a free port
  --ostrabox PORT   Modbus/TCP of an Ostrabox module: reads for unit 0xFF,
                    writes for the meter's address (--unit)
  --rtu             Modbus RTU on a new pseudo-terminal (8N1); the program
                    opens the printed device path
Once listening it prints one line on stdout:
  READY tcp 127.0.0.1 PORT control CPORT
  READY ostrabox 127.0.0.1 PORT control CPORT
  READY rtu /dev/pts/N control CPORT
"""


def parse_unit(text):
    """"5" or "5:basic"."""
    addr, _, model = text.partition(":")
    try:
        unit = int(addr, 0)
    except ValueError:
        raise argparse.ArgumentTypeError("not a unit address: %s" % text)
    if not 1 <= unit <= 247:
        raise argparse.ArgumentTypeError("unit addresses are 1..247: %s" % text)
    if model not in ("", "basic", "extended"):
        raise argparse.ArgumentTypeError("model is basic or extended: %s" % text)
    return unit, model or None


def parse_set(text):
    """"REG=VALUE", both decimal or 0x hexadecimal."""
    reg, sep, value = text.partition("=")
    try:
        r, v = int(reg, 0), int(value, 0)
    except ValueError:
        r = v = -1
    if not sep or not 1 <= r < 33000 or not 0 <= v <= 0xFFFF:
        raise argparse.ArgumentTypeError("expected REG=VALUE (16-bit): %s" % text)
    return r, v


def module_arg(text):
    try:
        return parse_module(text)
    except ValueError as exc:
        raise argparse.ArgumentTypeError(str(exc))


def build_parser():
    p = argparse.ArgumentParser(prog="kolvsim", description="Simulated Kolv power meter",
                                epilog=USAGE, formatter_class=argparse.RawDescriptionHelpFormatter)
    t = p.add_mutually_exclusive_group()
    t.add_argument("--tcp", type=int, metavar="PORT")
    t.add_argument("--ostrabox", type=int, metavar="PORT")
    t.add_argument("--rtu", action="store_true")
    p.add_argument("--host", default="127.0.0.1", help="loopback address to listen on")
    p.add_argument("--unit", action="append", type=parse_unit, metavar="ADDR[:MODEL]",
                   help="meter address (repeat for several meters); default 1")
    p.add_argument("--model", choices=["basic", "extended"])
    p.add_argument("--firmware", type=int, help="firmware version x 100 (312 = 3.12)")
    p.add_argument("--second-version", type=int, help="second version x 100")
    p.add_argument("--rated-current", type=float, choices=[1.0, 5.0], help="amperes")
    p.add_argument("--rated-voltage", type=int, help="volts")
    p.add_argument("--network", type=int, choices=[0, 1, 2, 3, 4, 19, 20])
    p.add_argument("--type-code", help="type code (\"Kolt\" + 2 characters = extended)")
    p.add_argument("--meter-scale", type=int, help="decimal exponent of one meter count (Wh)")
    p.add_argument("--set", action="append", default=[], metavar="REG=VALUE", type=parse_set,
                   help="initial register value (configuration 500..574 and others)")
    p.add_argument("--config", help="JSON file with the same settings (see README)")
    p.add_argument("--baud", type=int, help="line speed for --rtu pacing")
    p.add_argument("--pace", action="store_true", help="send RTU replies at the wire speed (11 bits a character)")
    p.add_argument("--absent", choices=["exception", "silent"],
                   help="gateway: absent units get exception 0x0B (default) or no reply")
    p.add_argument("--reply-delay", type=float, default=None, help="seconds before each reply")
    p.add_argument("--control-port", type=int, default=None, help="control socket port (0 = free)")
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--logger-interval", type=float, help="seconds per measuring interval (overrides the configuration)")
    p.add_argument("--logger-records", type=int, help="records to seed the logger with")
    p.add_argument("--freeze", action="store_true", help="values stand still until 'live'")
    p.add_argument("--http-port", type=int, default=None,
                   help="--ostrabox: port of the module's web server (default 80, 0 = free)")
    p.add_argument("--lfx", help="--ostrabox: module logger file served as log.dat (default: a demonstration file)")
    o = p.add_argument_group("Ostrabox modules' UDP side (port 5001; beyond 127/8 only inside tools/privnet.sh)")
    o.add_argument("--module", action="append", type=module_arg, metavar="mac=HEX12,ip=A,mask=M,gw=G,dhcp=00|01,name=N",
                   help="--ostrabox: one module (repeat for several), each with its Modbus side on ip:PORT")
    g = p.add_argument_group("gateway UDP side (port 3250; beyond 127/8 only inside tools/privnet.sh)")
    g.add_argument("--udp", action="store_true", default=None, help="answer discovery and configuration datagrams")
    g.add_argument("--mac", help="MAC address reported (default 02-00-00-00-00-01)")
    g.add_argument("--hostname", help="host name reported (default kolvgw)")
    g.add_argument("--password", help="configuration password (default tulka)")
    g.add_argument("--dhcp", choices=["ON", "OFF"], help="DHCP state reported (default OFF)")
    g.add_argument("--subnet", help="subnet mask (default 255.255.255.0)")
    g.add_argument("--router", help="default gateway (default 0.0.0.0)")
    g.add_argument("--dns1", help="first DNS server (default 0.0.0.0)")
    g.add_argument("--dns2", help="second DNS server (default 0.0.0.0)")
    return p


UDP_DEFAULTS = {"mac": "02-00-00-00-00-01", "hostname": "kolvgw", "password": "tulka", "dhcp": "OFF",
                "subnet": "255.255.255.0", "router": "0.0.0.0", "dns1": "0.0.0.0", "dns2": "0.0.0.0"}


def udp_identity(settings, host):
    """The gateway's identity from --udp options or the JSON key "udp"."""
    cfg = dict(UDP_DEFAULTS)
    cfg.update(settings.get("udp") if isinstance(settings.get("udp"), dict) else {})
    for key in UDP_DEFAULTS:
        if settings.get(key) is not None:
            cfg[key] = settings[key]
    ident = {"MAC": cfg["mac"], "IP": host, "SN": cfg["subnet"], "GW": cfg["router"], "DHCP": cfg["dhcp"],
             "HN": cfg["hostname"], "DNS1": cfg["dns1"], "DNS2": cfg["dns2"]}
    return ident, cfg["password"]


METER_KEYS = {"model": "model", "firmware": "firmware", "second_version": "second_version",
              "rated_voltage": "rated_u", "network": "network", "type_code": "type_code",
              "meter_scale": "meter_scale", "seed": "seed", "logger_interval": "logger_interval"}


def meter_settings(source):
    out = {}
    for key, arg in METER_KEYS.items():
        if source.get(key) is not None:
            out[arg] = source[key]
    if source.get("rated_current") is not None:
        out["rated_i"] = int(round(float(source["rated_current"]) * 100))
    return out


def main(argv=None, parent=None):
    args = build_parser().parse_args(argv)
    file_cfg = {}
    if args.config:
        try:
            with open(args.config, encoding="utf-8") as fh:
                file_cfg = json.load(fh)
        except (OSError, ValueError) as exc:
            print("kolvsim: cannot read %s: %s" % (args.config, exc), file=sys.stderr)
            return 2
        if not isinstance(file_cfg, dict):
            print("kolvsim: %s must hold a JSON object" % args.config, file=sys.stderr)
            return 2
    cli = {k: v for k, v in vars(args).items() if v is not None}
    settings = dict(file_cfg)
    settings.update(cli)

    mode = settings.get("mode")
    if args.tcp is not None:
        mode, port = "gateway", args.tcp
    elif args.ostrabox is not None:
        mode, port = "ostrabox", args.ostrabox
    elif args.rtu:
        mode, port = "rtu", None
    else:
        port = settings.get("port", 0)
    if mode not in ("gateway", "ostrabox", "rtu"):
        print("kolvsim: choose --tcp, --ostrabox or --rtu", file=sys.stderr)
        return 2
    modules = settings.get("module") or []
    if modules and mode != "ostrabox":
        print("kolvsim: --module belongs to an Ostrabox module (--ostrabox)", file=sys.stderr)
        return 2
    # With modules, the first one's address is the simulator's own (control, HTTP).
    host = modules[0]["IP"] if modules else settings.get("host", "127.0.0.1")
    if modules and any(m["IP"] != host and not (private_network() and m["IP"].startswith("10.77.0."))
                       for m in modules):
        print("kolvsim: several modules each need a 10.77.0.x address inside tools/privnet.sh", file=sys.stderr)
        return 2
    if not is_loopback(host) and not (private_network() and host.startswith("10.77.0.")):
        print("kolvsim: listens on loopback addresses (127.x.x.x) only, "
              "or on 10.77.0.x inside tools/privnet.sh", file=sys.stderr)
        return 2
    udp = udp_identity(settings, host) if settings.get("udp") else None
    if udp and mode != "gateway":
        print("kolvsim: --udp belongs to a gateway (--tcp)", file=sys.stderr)
        return 2

    common = meter_settings(settings)
    regs = dict(file_cfg.get("registers", {}))
    for reg, value in args.set:
        regs[str(reg)] = value

    units = []
    if args.unit:
        units = [{"address": a, "model": m} for a, m in args.unit]
    elif file_cfg.get("units"):
        units = list(file_cfg["units"])
    else:
        units = [{"address": 1}]
    if mode == "ostrabox" and len(units) != 1:
        print("kolvsim: an Ostrabox module holds one meter", file=sys.stderr)
        return 2

    meters = []
    seed = common.pop("seed", 1)
    for i, u in enumerate(units):
        kw = dict(common)
        kw.update({k: v for k, v in meter_settings(u).items()})
        kw.setdefault("seed", seed + i)
        cfg = dict(regs)
        cfg.update(u.get("registers", {}))
        meters.append(Meter(address=int(u["address"]), config=cfg or None, **kw))
        if u.get("model"):
            meters[-1].set_model(u["model"])
        records = u.get("logger_records", settings.get("logger_records"))
        if records:
            meters[-1].logger_fill(int(records))
        if mode == "ostrabox":
            word = meters[-1].regs[508]
            if "508" not in cfg:
                meters[-1].regs[508] = word | 0x40       # CommByte: Ethernet module fitted
        meters[-1].frozen = bool(settings.get("freeze"))

    sim = Simulator(mode, meters, baud=settings.get("baud"), pace=bool(settings.get("pace")),
                    reply_delay=float(settings.get("reply_delay") or 0.0),
                    absent=settings.get("absent") or "exception")
    common["seed"] = seed + 100
    sim.meter_args = common
    if settings.get("lfx"):
        sim.lfx_file = settings["lfx"]
    http_port = None
    if mode == "ostrabox":
        http_port = int(settings.get("http_port", 80) if settings.get("http_port") is not None else 80)
    for k, mod in enumerate(modules):
        if k == 0:
            mod["sim"] = sim
            continue
        kw = dict(common)
        kw["seed"] = seed + 10 * k
        other = Simulator(mode, [Meter(address=meters[0].address, config=dict(regs) or None, **kw)])
        other.meters[0].regs[508] = meters[0].regs[508]
        other.meters[0].frozen = meters[0].frozen
        other.stopping = sim.stopping
        mod["sim"] = other
    try:
        return asyncio.run(run(sim, mode, host, port, int(settings.get("control_port", 0)), http_port, udp,
                               modules, parent))
    except KeyboardInterrupt:
        return 0
    except OSError as exc:
        print("kolvsim: cannot listen: %s" % exc, file=sys.stderr)
        return 1


async def watch_parent(sim, parent):
    """A test that dies without stopping us leaves no simulator behind."""
    while os.getppid() == parent:
        await asyncio.sleep(0.5)
    print("kolvsim: parent process gone", file=sys.stderr, flush=True)
    sim.stopping.set()


async def run(sim, mode, host, port, control_port, http_port=None, udp=None, modules=(), parent=None):
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, sim.stopping.set)
    cport = await sim.serve_control(host, control_port)
    if mode == "rtu":
        path = sim.open_pty()
        ready = "READY rtu %s control %d" % (path, cport)
    else:
        tport = await sim.serve_tcp(host, port)
        ready = "READY %s %s %d control %d" % ("tcp" if mode == "gateway" else "ostrabox", host, tport, cport)
        if http_port is not None:
            ready += " http %d" % await sim.serve_http(host, http_port)
    if udp:
        sim.udp = await serve_udp(sim, host, *udp)
    if modules:
        for mod in modules[1:]:
            await mod["sim"].serve_tcp(mod["IP"], tport)
        sim.modules = await serve_modules(list(modules), host)
        ready += " modules %d" % len(modules)
    ticker = asyncio.create_task(sim.ticker())
    others = [asyncio.create_task(mod["sim"].ticker()) for mod in list(modules)[1:]]
    watcher = asyncio.create_task(watch_parent(sim, os.getppid() if parent is None else parent))
    print(ready, flush=True)
    print("kolvsim: %s; meters %s" % (ready, ", ".join("%d (%s)" % (m.address, m.model) for m in sim.meters)),
          file=sys.stderr, flush=True)
    await sim.stopping.wait()
    ticker.cancel()
    for t in others:
        t.cancel()
    watcher.cancel()
    print("kolvsim: stopped", file=sys.stderr, flush=True)
    return 0
