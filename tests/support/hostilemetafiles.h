#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Metafiles that hurt the libraries that convert them: built record by record, each the smallest
// file that shows its fault.
namespace testsupport {

// An EMF of `pixels` that writes `text` (UTF-16, EXTTEXTOUTW) in black, 40 pixels high, from
// (4, 4), with a font of its own. Once made a process without a GUI application abort, whatever
// the text (an empty string too).
QByteArray emfWithText(const QString &text, QSize pixels = QSize(120, 60));

// Text that closes the converter's CDATA section and adds an SVG <image> of `href` covering the
// picture: its file is read and drawn when the SVG reaches Qt unchanged.
QString textAddingImage(const QString &href, QSize pixels = QSize(120, 60));

// A WMF of about 5 KB: `corridors` vertical walls two pixels apart, open at alternate ends, which
// make one narrow corridor through the whole picture, then a flood fill from its start. A flood
// fill that recurses once per row of a corridor overflows its stack.
QByteArray wmfFloodFillMaze(int corridors = 250, int height = 1000);

} // namespace testsupport
