"""A Modbus RTU server (pymodbus) on a pseudo-terminal, for the serial tests.

Prints the path of the pty's terminal end on the first line of stdout and
answers requests for unit 17 on the other end until stdin closes. Holding
registers hold 1000 + their index until they are written.
"""
import os
import select
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.factory import ServerDecoder
from pymodbus.framer.rtu_framer import ModbusRtuFramer

UNIT = 17


def main():
    master, slave = os.openpty()
    store = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, [1000 + i for i in range(2000)]))
    context = ModbusServerContext(slaves={UNIT: store}, single=False)
    framer = ModbusRtuFramer(ServerDecoder())

    def execute(request):
        response = request.execute(context[request.unit_id])
        response.transaction_id = request.transaction_id
        response.unit_id = request.unit_id
        os.write(master, framer.buildPacket(response))

    print(os.ttyname(slave), flush=True)
    while True:
        ready, _, _ = select.select([master, sys.stdin], [], [], 30.0)
        if not ready or sys.stdin in ready:
            return  # the test ended (stdin closed) or forgot us
        try:
            data = os.read(master, 512)
        except OSError:
            return
        framer.processIncomingPacket(data, execute, unit=[UNIT], single=False)


if __name__ == "__main__":
    main()
