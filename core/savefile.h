#pragma once

#include <QByteArray>
#include <QString>

namespace quadrivo {

// Writes `data` as the whole content of `path` in one piece through a temporary file that
// replaces the old one only once it is complete, so a failed write never destroys what was there.
// An existing file that is not writable is refused. On failure returns false and sets *error to
// "Cannot create file "<absolute path>". <reason>".
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error);

} // namespace quadrivo
