"""Simulated Kolv power meters, a Modbus/TCP gateway and the Modbus side of
an Ostrabox module, for tests and demonstrations.

Run as `/usr/bin/python3 tools/kolvsim --help`.
"""
from .meter import Meter, ModbusError  # noqa: F401
