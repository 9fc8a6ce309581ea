#pragma once

#include <QString>

namespace testsupport {

// The runnable folder the build lays out (the executables, System pictures, demo sets), without
// a trailing '/'. QUADRIVO_APP_DIR in the environment wins; without it, the build's own folder,
// compiled in, so that a test program runs the same outside CTest.
inline QString builtAppFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("QUADRIVO_APP_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef QUADRIVO_BUILT_APP_DIR
    return QString::fromUtf8(QUADRIVO_BUILT_APP_DIR);
#else
    return QString();
#endif
}

} // namespace testsupport
