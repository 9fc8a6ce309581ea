/*
 * Throws failures as exceptions that also store their message in UTF-8, so what()'s pointer
 * outlives the call.
 */
#include "pictures/error.h"

#include <utility>

namespace quadrivo {

PlatformError::PlatformError(QString message)
    : mMessage(std::move(message))
    , mUtf8(mMessage.toUtf8())
{
}

void raise(const QString &message)
{
    throw PlatformError(message);
}

} // namespace quadrivo
