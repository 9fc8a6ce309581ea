#pragma once

#include <QByteArrayList>
#include <QtGlobal>

// The renderer's jail, closed once the fonts are loaded and before the metafile's bytes are read,
// so that nothing a metafile names can be reached even when a library it fools tries to:
//
// - seccomp (always): no new processes (fork, vfork, exec, clone without CLONE_THREAD), no
//   sockets, no signals to other processes, no namespaces, mounts, tracing, io_uring, BPF or
//   key rings, and no creating, removing, renaming or changing of files.
// - Landlock (when the kernel has it, checked at run time): files may only be read, and only
//   beneath the given folders (the fonts and the font cache); nothing may be written, made or run.
// - Without Landlock, seccomp refuses to open any file at all instead: text is drawn with the
//   fonts opened before the jail closed.
//
// In the sanitizer build, the leak check's tracer (a clone sharing the address space, and
// ptrace) is let through, and the renderer adds its own /proc folder to what it may read
// (with seccomp alone it skips the check at exit instead); everything else holds the same.
//
// Refused calls fail with EPERM (EACCES for opening files), so a library sees an error, not a
// kill. Returns the MetafileJail bits in force (metafileframes.h), or 0 when seccomp could not
// be installed, in which case the caller must not go on. With `tryLandlock` false the jail is
// closed as on a kernel without Landlock.
namespace quadrivo {

quint32 closeJail(const QByteArrayList &readableFolders, bool tryLandlock = true);

// The folders the drawing reads: fontconfig's font and cache folders and libwmf's font map.
// Call after the fonts are configured.
QByteArrayList fontFolders();

} // namespace quadrivo
