#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// The whole content of a file; "<cannot read>" when it cannot be opened.
inline QByteArray readAllBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read>");
    return f.readAll();
}

// Makes or truncates the file and writes the bytes into it.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace testsupport
