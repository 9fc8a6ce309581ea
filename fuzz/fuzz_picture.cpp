// Any bytes as a picture file under each extension the loader knows (and one it does not): the
// loader either returns a picture or throws PlatformError; nothing else may come out of it. A
// bitmap is also loaded as the palette's slots load it (shrunk while decoded when it is large
// enough, for a 64 px slot and for a 3 px one that small inputs exceed): it is accepted or
// refused as the whole picture is, and comes out at the slot's size.
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pictures/picture.h"
#include "pictures/error.h"

namespace {

QGuiApplication *gApp = nullptr;
QTemporaryDir *gDir = nullptr;

[[noreturn]] void failed(const char *what)
{
    std::fprintf(stderr, "picture loader: %s\n", what);
    std::abort();
}

// Reads every pixel, so a picture that claims more than it holds is seen by the sanitizers.
quint32 touchPixels(const QImage &image)
{
    quint32 sum = 0;
    const qsizetype rowBytes = image.bytesPerLine();
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (qsizetype i = 0; i < rowBytes; i += 61)
            sum += row[i];
        sum += row[rowBytes - 1];
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    gApp = new QGuiApplication(*argc, *argv);
    gDir = new QTemporaryDir;
    if (!gDir->isValid())
        failed("no temporary folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const kExtensions[] = {"bmp", "ico", "emf", "wmf", "png", "BMP"};
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    volatile quint32 sink = 0;
    for (const char *extension : kExtensions) {
        const QString path = gDir->filePath(QStringLiteral("x.") + QString::fromLatin1(extension));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
                failed("the input cannot be written");
        }
        bool loaded = false;
        try {
            const quadrivo::Picture picture = quadrivo::loadPicture(path);
            loaded = true;
            if (size == 0 && !picture.isEmpty())
                failed("a zero-byte file gave a picture");
            if (!picture.isEmpty())
                sink = sink + touchPixels(picture.image);
        } catch (const quadrivo::PlatformError &error) {
            if (error.message().isEmpty())
                failed("an error without a message");
        }
        // Once for the bitmap's bytes: the "BMP" pass is there for the extension's case alone.
        if (QByteArray(extension) == "bmp") {
            for (const QSize slot : {QSize(64, 64), QSize(3, 3)}) {
                try {
                    const quadrivo::Picture picture = quadrivo::loadPicture(path, quadrivo::PictureShow::stretched(slot));
                    if (!loaded)
                        failed("a bitmap refused whole was taken for a slot");
                    if (!picture.isEmpty() && picture.image.size() != slot)
                        failed("a slot's picture is not of the slot's size");
                    if (!picture.isEmpty())
                        sink = sink + touchPixels(picture.image);
                } catch (const quadrivo::PlatformError &error) {
                    if (loaded)
                        failed("a bitmap taken whole was refused for a slot");
                    if (error.message().isEmpty())
                        failed("an error without a message");
                }
            }
        }
        QFile::remove(path);
    }
    (void)sink;
    return 0;
}
