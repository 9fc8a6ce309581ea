#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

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

// Makes or truncates the file named by exactly these bytes and writes the bytes into it. A name
// that is not text in the locale's encoding stays exact: QFile would go through a QString.
inline bool writeNativeBytes(const QByteArray &nativePath, const QByteArray &bytes)
{
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// Writes a test's fixture at `path`, making its folder first, and gives the path back. A fixture
// that cannot be written ends the test program: nothing checked after it would mean anything.
inline QString writeFixture(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeBytes(path, bytes))
        qFatal("cannot write the fixture");
    return path;
}

} // namespace testsupport
