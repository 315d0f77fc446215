"""Writes the golden configuration files from the format description alone
(the C++ test's sample record), independently of the program's writer."""

TITLES = ['Date', 'Time', 'Interface', 'MAX U', 'MAX I', 'U prim [V]', '', 'I prim [A]', '',
          'System', 'EnergyControl', 'Output 1', 'Output 2', 'Limit 1', 'Limit 2',
          'Hysteresis 1', 'Hysteresis 2', 'Pulses 1', 'Pulses 2', 'Description', 'Address',
          'Interface', 'Display', 'Image', 'Logger']
EXT_TITLES = ['Freq', 'DispMode', 'Loop', 'User', 'Mean_Log', 'MeanMeas']


def lst(values):
    return ','.join('%3u' % v for v in values)


def write(name, extended, minmax, network, comm):
    values = ['18.12.2026', '20:30:05', '%d' % 1, '%d' % 400, '%d' % 100, '%f' % 20000.0, '%d' % 100,
              '%f' % 1500.0, '%f' % 1.0, '%d' % network, '%i' % 0x4F, '%d' % 0x41, '%d' % 0x12,
              '%d' % 1200, '%d' % -300, '%d' % 1100, '%d' % -250, '%d' % 1000, '%d' % 250,
              'Feeder 3\x01Hall B', '%i' % 17, '%i' % comm, '%i' % 0x2A, '%d' % -2, '%i' % 0x0E00]
    titles = list(TITLES)
    if extended:
        titles += EXT_TITLES
        values += ['%i' % 0x44, '%i' % 0x9D, lst([i * 11 + 1 for i in range(22)]),
                   lst([255 - i * 7 for i in range(22)]), '%i' % 0x0105,
                   lst([10, 11, 12] + [255] * 6)]
    if minmax:
        titles += ['MinMaxLogger']
        values += [lst([3, 4] + [255] * 7)]
    text = ''.join(t + '\t' for t in titles) + '\r\n' + ''.join(v + '\t' for v in values) + '\r\n'
    with open(name, 'wb') as f:
        f.write(text.encode('cp1252'))


write('basic.Ko0', False, False, 3, 0x0B)
write('extended.Ko0', True, False, 20, 0x0B)
write('extended_minmax.Ko0', True, True, 20, 0x4B)
