#pragma once

#include <QByteArray>

#include <deque>

#include "pictures/layoutpipeline.h"

namespace quadrivo {

// The cells' pictures when they are all bitmaps, on Qt Core alone: any other kind fails with
// "Unknown picture file extension (.%s)". Twelve cells often name one file: each load still
// opens and fstat()s the file, and a file that is exactly the one loaded before is not decoded
// again (the rule of the picture cache, picturecache.h).
class BitmapCellLoader : public CellLoader
{
public:
    bool load(const LayoutText &text, int k, ConstPixelView *pixels, QString *error) override;

private:
    struct Loaded
    {
        QByteArray key;   // OpenFile::versionKey()
        Pixels pixels;
    };
    std::deque<Loaded> mLoaded;   // a deque: what load() handed out stays where it is
};

} // namespace quadrivo
