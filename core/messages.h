#pragma once

#include <QString>

namespace quadrivo {

// The wording of the platform errors the user sees; `reason` is the system's own text.
QString cannotOpenFileMessage(const QString &path, const QString &reason);
QString cannotCreateFileMessage(const QString &path, const QString &reason);

} // namespace quadrivo
