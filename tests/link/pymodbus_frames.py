#!/usr/bin/python3
"""Prints the Modbus RTU frames pymodbus builds for the requests named on the
command line, one hex line each:
  r:<unit>:<address>:<count>     read holding registers (function 3)
  w:<unit>:<address>:<hex data>  write multiple registers (function 16)
  d:<unit>                       diagnostics, return query data 0xAA55 (function 8)
"""
import sys

from pymodbus.diag_message import ReturnQueryDataRequest
from pymodbus.factory import ClientDecoder
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.register_read_message import ReadHoldingRegistersRequest
from pymodbus.register_write_message import WriteMultipleRegistersRequest

framer = ModbusRtuFramer(ClientDecoder())
for arg in sys.argv[1:]:
    kind, unit, *rest = arg.split(":")
    unit = int(unit)
    if kind == "r":
        req = ReadHoldingRegistersRequest(int(rest[0]), int(rest[1]), unit=unit)
    elif kind == "w":
        data = bytes.fromhex(rest[1])
        values = [(data[i] << 8) | data[i + 1] for i in range(0, len(data), 2)]
        req = WriteMultipleRegistersRequest(int(rest[0]), values, unit=unit)
    elif kind == "d":
        req = ReturnQueryDataRequest(0xAA55, unit=unit)
    else:
        sys.exit("unknown request " + arg)
    print(framer.buildPacket(req).hex())
