// Any bytes as an EMF and as a WMF for the checks the converting libraries are guarded by, and
// as the SVG one of them writes for the check of that SVG. What the EMF check passes goes through
// the converter, and its SVG through the SVG check, as when a picture is drawn. Each check either
// accepts or throws PlatformError with its message; nothing else may come out of them.
#include <QByteArray>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pictures/error.h"
#include "pictures/metafilecheck.h"

extern "C" {
#include <emf2svg.h>
}

namespace {

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "metafile check: %s\n", what);
    std::abort();
}

template<typename F>
bool accepted(F check)
{
    try {
        check();
        return true;
    } catch (const quadrivo::PlatformError &error) {
        if (error.message() != QLatin1String("Metafile image is not valid"))
            failed("an error with another message");
        return false;
    }
}

bool sizeShown(QSize size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= 4096 && size.height() <= 4096;
}

// The converter's SVG, as the renderer makes it (empty when it fails).
QByteArray convert(QByteArray emf)
{
    generatorOptions options = {};
    options.svgDelimiter = true;
    char *out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(emf.data(), size_t(emf.size()), &out, &length, &options);
    QByteArray svg;
    if (out) {
        if (ok && length > 0)
            svg = QByteArray(out, qsizetype(length));
        std::free(out);
    }
    return svg;
}

// An SVG the check passed has no document type and no entities left for a renderer to expand.
void checkPassedSvg(const QByteArray &svg)
{
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            failed("a document type or an entity passed");
    }
    if (xml.hasError())
        failed("malformed SVG passed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    quadrivo::CheckedEmf emf;
    if (accepted([&] { emf = quadrivo::checkEmf(bytes); })) {
        if (!sizeShown(emf.size) || emf.bytes.size() > bytes.size())
            failed("the EMF check passed a picture it should have refused");
        const QByteArray svg = convert(emf.bytes);
        if (!svg.isEmpty() && accepted([&] { quadrivo::checkConvertedSvg(svg); }))
            checkPassedSvg(svg);
    }

    quadrivo::CheckedWmf wmf;
    if (accepted([&] { wmf = quadrivo::checkWmf(bytes); })) {
        if ((!wmf.size.isEmpty() && !sizeShown(wmf.size)) || wmf.bytes.size() > bytes.size())
            failed("the WMF check passed a picture it should have refused");
    }

    if (accepted([&] { quadrivo::checkConvertedSvg(bytes); }))
        checkPassedSvg(bytes);
    return 0;
}
