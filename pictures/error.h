#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace quadrivo {

// A failed platform operation (a picture that cannot be loaded, a file that cannot be written).
// It leaves the handler at once; runHandler() (boxes.h) turns it into the error box.
class PlatformError : public std::exception
{
public:
    explicit PlatformError(QString message);
    const QString &message() const { return mMessage; }
    const char *what() const noexcept override { return mUtf8.constData(); }

private:
    QString mMessage;
    QByteArray mUtf8;
};

[[noreturn]] void raise(const QString &message);

// Throws PlatformError(error) when ok is false: bridges the core's bool-and-message results.
inline void check(bool ok, const QString &error)
{
    if (!ok)
        raise(error);
}

} // namespace quadrivo
