#pragma once

#include <QImage>

#include <deque>

#include "pictures/layoutpipeline.h"
#include "pictures/picture.h"
#include "pictures/picturecache.h"

namespace quadrivo {

class LayoutText;

// The picture that cell k's address line names (its exact bytes), read from its file, keeping
// what can show on the work canvas.
Picture loadCellPicture(const LayoutText &text, int k, PictureCache *cache = nullptr);

// The cells' pictures of every kind, through a picture cache of its own (twelve cells often
// name one file); a picture's PlatformError becomes the load's message.
class PictureCellLoader : public CellLoader
{
public:
    bool load(const LayoutText &text, int k, ConstPixelView *pixels, QString *error) override;

private:
    PictureCache mCache;
    std::deque<QImage> mImages;   // what load() handed out, in drawable form
};

// composeLayout() with the picture loader, as an image: the first picture that cannot be loaded
// throws its PlatformError, with *failedCell (when given) set to its cell. A window composes
// from what its cells show instead (drawLayout()).
QImage composeLayout(const LayoutText &text, int *failedCell = nullptr);

} // namespace quadrivo
