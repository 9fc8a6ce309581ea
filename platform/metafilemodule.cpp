// The module's entry point, around the renderer linked into it.

#include "platform/error.h"
#include "platform/metafile.h"
#include "platform/metafilemodule.h"

extern "C" Q_DECL_EXPORT bool quadrivoRenderMetafile(const QByteArray &fileBytes, bool enhanced,
                                                     QImage *out, QString *error)
{
    // A caught exception becomes false with its text in *error, and *out is assigned only when
    // rendering succeeds. Running out of memory is reported as an invalid image.
    try {
        *out = quadrivo::renderMetafile(fileBytes, enhanced);
        return true;
    } catch (const quadrivo::PlatformError &e) {
        *error = e.message();
    } catch (const std::bad_alloc &) {
        *error = QStringLiteral("Metafile image is not valid");
    }
    return false;
}
