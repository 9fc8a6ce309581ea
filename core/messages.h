#pragma once

#include <QString>

namespace quadrivo {

// A path as messages show it: whole up to kMessagePathLimit characters; a longer one (a layout
// line can be megabytes long) as its first and last 100 characters with "…" between, so that a
// box never has to lay out a huge text.
inline constexpr qsizetype kMessagePathLimit = 1024;
QString shortenedPath(const QString &path);

// Any text shortened the same way once it is longer than `limit` characters: its first and last
// `keep` characters with "…" between. Never splits a surrogate pair.
QString shortenedText(const QString &text, qsizetype limit, qsizetype keep);

// The wording of the platform errors the user sees; `reason` is the system's own text. The path
// is shown through shortenedPath().
QString cannotOpenFileMessage(const QString &path, const QString &reason);
QString cannotCreateFileMessage(const QString &path, const QString &reason);
// A picture file whose extension (as written, without the ".") names no kind of picture.
QString unknownPictureExtensionMessage(const QString &extension);

// A tile set folder whose name holds a line break (CR or LF), which no layout line can name.
QString lineBreakInFolderMessage(const QString &folder);
// A folder whose name holds CR or LF cannot go into a line of a layout text.
bool holdsLineBreak(const QString &folder);

} // namespace quadrivo
