#pragma once

#include <QtGlobal>

// The frames the program and its metafile renderer (quadrivo-metafile) exchange over two pipes.
// Every field is a 32-bit unsigned integer in the machine's own byte order (both ends are built
// together and run on the same machine).
//
// Request, on the renderer's standard input:
//   magic, kind (1 EMF, 0 WMF), largest width, largest height, byte count, then the file's bytes.
// Reply, on its standard output, after which it exits with status 0:
//   magic, status (0 a picture, 1 not valid), jail (the MetafileJail bits in force), width,
//   height, then width * height pixels of QImage::Format_RGB32, row after row, no padding.
//   A refusal has width and height 0 and no pixels.
//
// The renderer keeps the top-left corner of at most the largest size of the picture it draws: a
// picture is shown from its corner, or scaled from the whole (the largest size is then the cap).
namespace quadrivo::metafileframes {

constexpr quint32 kRequestMagic = 0x51'4D'46'52;   // "QMFR"
constexpr quint32 kReplyMagic = 0x51'4D'46'50;     // "QMFP"
constexpr int kRequestWords = 5;
constexpr int kReplyWords = 5;
constexpr quint32 kPicture = 0;
constexpr quint32 kNotValid = 1;
// The largest picture and file the renderer takes (metafile.h refuses anything larger).
constexpr quint32 kMaxSide = 4096;
constexpr quint32 kMaxFileBytes = quint32(64) << 20;

} // namespace quadrivo::metafileframes

namespace quadrivo {

// True in the sanitizer build (AddressSanitizer), where the renderer's limits adapt: its start is
// slower, it reserves terabytes of address space, and its leak check at exit traces threads.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// What holds the renderer once it has read its request.
enum MetafileJail : quint32 {
    kJailSeccomp = 1,    // system calls: no new processes, no network, no signals to others
    kJailLandlock = 2,   // files: reading the font folders only
};

} // namespace quadrivo
