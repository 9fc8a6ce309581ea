#include "pictures/metafile.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>

#include "pictures/error.h"
#include "pictures/metafilecheck.h"

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

namespace quadrivo {

namespace {

constexpr qsizetype maxFileBytes = qsizetype(64) << 20;
// The SVG text the EMF converter writes; far above what a 64 MiB metafile gives for its drawing.
constexpr qsizetype maxSvgBytes = qsizetype(512) << 20;

[[noreturn]] void invalid()
{
    raise(QStringLiteral("Metafile image is not valid"));
}

void require(bool ok)
{
    if (!ok)
        invalid();
}

QByteArray emfToSvg(QByteArray &emf)
{
    generatorOptions options = {};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = false;   // the GDI records only: writers put a GDI copy beside EMF+ ones
    options.svgDelimiter = true;
    char *out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(emf.data(), size_t(emf.size()), &out, &outLength, &options);
    QByteArray svg;
    if (out) {
        if (ok && outLength > 0 && outLength <= size_t(maxSvgBytes))
            svg = QByteArray(out, qsizetype(outLength));
        std::free(out);
    }
    require(!svg.isEmpty());
    checkConvertedSvg(svg);
    return svg;
}

// Releases the player and everything it allocated (the raster too), also when a check throws.
struct WmfApi
{
    wmfAPI *api = nullptr;
    ~WmfApi()
    {
        if (api)
            wmf_api_destroy(api);
    }
};

// libwmf's own raster device draws the records into a true-colour image, white where they do
// not paint. (Its SVG device is not used: it rounds every colour to the nearest named SVG
// colour and maps the drawing's extent, not the file's frame, onto the picture.)
QImage renderWmf(QByteArray &wmf, QSize size)
{
    wmfAPI_Options options = {};
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR
                                | WMF_OPT_NO_DEBUG;
    WmfApi player;
    require(wmf_api_create(&player.api, flags, &options) == wmf_E_None);
    wmfAPI *api = player.api;
    require(wmf_mem_open(api, reinterpret_cast<unsigned char *>(wmf.data()), long(wmf.size()))
            == wmf_E_None);
    wmfD_Rect bbox = {};
    require(wmf_scan(api, 0, &bbox) == wmf_E_None);
    if (size.isEmpty()) {
        // No placeable header: the picture is the drawing's own extent.
        unsigned int w = 0, h = 0;
        require(wmf_display_size(api, &w, &h, 96, 96) == wmf_E_None);
        size = pictureSize(w, h);
    } else {
        // The player's device units are points, from the placeable box's corner: the frame.
        bbox.TL = {0, 0};
        bbox.BR = {float(size.width() * 0.75), float(size.height() * 0.75)};
    }
    wmf_gd_t *gd = WMF_GD_GetData(api);
    gd->type = wmf_gd_image;
    gd->width = unsigned(size.width());
    gd->height = unsigned(size.height());
    gd->bbox = bbox;
    require(wmf_play(api, 0, &bbox) == wmf_E_None && gd->gd_image);
    const int *pixels = wmf_gd_image_pixels(gd->gd_image);
    require(pixels);

    QImage image(size, QImage::Format_RGB32);
    require(!image.isNull());
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int *row = pixels + qsizetype(y) * size.width();
        for (int x = 0; x < size.width(); ++x)
            line[x] = QRgb(row[x]) | 0xFF000000u;   // the raster's 7-bit alpha is always opaque here
    }
    return image;
}

QImage renderSvg(const QByteArray &svg, QSize size, const QRectF &view)
{
    QSvgRenderer renderer;
    require(renderer.load(svg) && renderer.isValid());
    renderer.setViewBox(view);
    QImage image(size, QImage::Format_RGB32);
    require(!image.isNull());
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace

QImage renderMetafile(const QByteArray &fileBytes, bool enhanced)
{
    require(fileBytes.size() <= maxFileBytes);
    if (enhanced) {
        CheckedEmf emf = checkEmf(fileBytes);
        return renderSvg(emfToSvg(emf.bytes), emf.size, emf.view);
    }
    CheckedWmf wmf = checkWmf(fileBytes);
    return renderWmf(wmf.bytes, wmf.size);
}

} // namespace quadrivo
