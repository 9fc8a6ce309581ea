#pragma once

// The thumbnail of a layout, as file managers show it (q8k thumbnail). Only q8k-full draws it
// (thumbnail.cpp): a cell whose picture cannot be read is drawn as its tile number, and text
// needs Qt's GUI application. q8k hands the command over (thumbnail_handover.cpp).

#include <QByteArray>
#include <QString>

#include <memory>

#include "core/layouttext.h"

class QCoreApplication;

namespace quadrivo::q8k {

// The application object q8k runs with, made from the program's name alone (the command line is
// read from argv as given, so Qt takes none of its options). In q8k-full a thumbnail gets a
// QGuiApplication on the offscreen platform, which draws text without a display (and uses none
// when there is one: a thumbnailer's sandbox has no display to reach); everything else gets a
// QCoreApplication.
std::unique_ptr<QCoreApplication> newApplication(int &argc, char **argv, const QString &command);

// The PNG of the layout's thumbnail: its export scaled to fit `fit` by `fit` pixels. A cell whose
// picture cannot be loaded (a file manager that runs thumbnailers in a sandbox shows them the
// layout file alone, not the pictures it names) is drawn as a grid cell holding its tile number,
// over the pictures that could be drawn, at the thumbnail's own scale so that the number stays
// sharp. A cell whose picture fails and whose number line is no tile number fails the layout with
// the picture's message at its address line ("LAYOUT:LINE: message"), as the export fails: a text
// that is not a layout gets no thumbnail.
QByteArray thumbnailPng(const QString &layout, LayoutText text, int fit);

} // namespace quadrivo::q8k
