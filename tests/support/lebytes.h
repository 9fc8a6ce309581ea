#pragma once

#include <QByteArray>
#include <QtEndian>

namespace testsupport {

// Little-endian fields for the bitmap and metafile writers of the tests.
inline void append16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void append32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace testsupport
