#!/usr/bin/python3
"""A Modbus RTU device on a pseudo-terminal, framed and answered by pymodbus.

Prints the slave side's path on its first line, then serves unit 5 (or the
unit given as the first argument). Holding register r (numbered from 1)
starts as (r * 7 + 0x1234) & 0xFFFF. Commands on stdin:
  dump <first> <last>   prints the registers first..last as hex words, one line
End of input ends the peer.
"""
import os
import select
import sys
import tty

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusSlaveContext
from pymodbus.factory import ServerDecoder
from pymodbus.framer.rtu_framer import ModbusRtuFramer

UNIT = int(sys.argv[1]) if len(sys.argv) > 1 else 5
REGISTERS = 1100

block = ModbusSequentialDataBlock(0, [(r * 7 + 0x1234) & 0xFFFF for r in range(REGISTERS + 1)])
slave = ModbusSlaveContext(hr=block, zero_mode=False)

master, slave_fd = os.openpty()
tty.setraw(slave_fd)
print(os.ttyname(slave_fd), flush=True)

framer = ModbusRtuFramer(ServerDecoder())


def answer(request):
    response = request.execute(slave)
    response.transaction_id = request.transaction_id
    response.unit_id = request.unit_id
    os.write(master, framer.buildPacket(response))


def registers(first, last):
    values = block.getValues(first, last - first + 1)
    return " ".join("%04x" % v for v in values)


while True:
    ready, _, _ = select.select([master, sys.stdin], [], [])
    if master in ready:
        data = os.read(master, 1024)
        if data:
            framer.processIncomingPacket(data, answer, unit=[UNIT])
    if sys.stdin in ready:
        line = sys.stdin.readline()
        if not line:
            break
        words = line.split()
        if words and words[0] == "dump":
            print(registers(int(words[1]), int(words[2])), flush=True)
