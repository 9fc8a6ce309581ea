#include "jail.h"

#include <QByteArray>

#include <cerrno>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <linux/landlock.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "pictures/metafileframes.h"

namespace quadrivo {

namespace {

// Landlock's ruleset as its newer kernels read it; the size given tells which fields are read.
struct RulesetAttr
{
    __u64 handledAccessFs = 0;
    __u64 handledAccessNet = 0;
    __u64 scoped = 0;
};

// The rights of files each ABI knows: 1 up to MAKE_SYM, 2 adds REFER, 3 TRUNCATE, 5 IOCTL_DEV.
__u64 fsRights(int abi)
{
    __u64 rights = (__u64(1) << 13) - 1;
    if (abi >= 2)
        rights |= __u64(1) << 13;
    if (abi >= 3)
        rights |= __u64(1) << 14;
    if (abi >= 5)
        rights |= __u64(1) << 15;
    return rights;
}

// Reading only, beneath the given folders; every other right of files is refused everywhere.
// TCP binding and connecting (ABI 4), abstract sockets and signals to processes outside the
// jail (ABI 6) are refused as well. False when the kernel has no Landlock.
bool landlock(const QByteArrayList &readable)
{
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return false;
    RulesetAttr attr;
    attr.handledAccessFs = fsRights(int(abi));
    size_t size = sizeof attr.handledAccessFs;
    if (abi >= 4) {
        attr.handledAccessNet = 1 | 2;   // BIND_TCP, CONNECT_TCP
        size += sizeof attr.handledAccessNet;
    }
    if (abi >= 6) {
        attr.scoped = 1 | 2;   // ABSTRACT_UNIX_SOCKET, SIGNAL
        size += sizeof attr.scoped;
    }
    const int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0)
        return false;
    bool ok = true;
    for (const QByteArray &path : readable) {
        const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            continue;   // a folder that is not there has nothing to read
        struct stat st;
        landlock_path_beneath_attr beneath = {};
        beneath.parent_fd = fd;
        beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
            beneath.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
        if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0)
            ok = false;
        ::close(fd);
    }
    ok = ok && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(ruleset);
    return ok;
}

bool seccomp(bool openNothing)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    int rc = 0;
    auto refuse = [&](int call, int error = EPERM) {
        rc |= seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), call, 0);
    };
    for (int call : {SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(execve), SCMP_SYS(execveat),
                     SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind),
                     SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4), SCMP_SYS(tkill),
                     SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_send_signal), SCMP_SYS(pidfd_getfd),
                     SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
                     SCMP_SYS(unshare), SCMP_SYS(setns), SCMP_SYS(mount), SCMP_SYS(umount2),
                     SCMP_SYS(pivot_root), SCMP_SYS(chroot), SCMP_SYS(io_uring_setup),
                     SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register), SCMP_SYS(bpf),
                     SCMP_SYS(perf_event_open), SCMP_SYS(userfaultfd), SCMP_SYS(keyctl),
                     SCMP_SYS(add_key), SCMP_SYS(request_key), SCMP_SYS(name_to_handle_at),
                     SCMP_SYS(open_by_handle_at), SCMP_SYS(mknod), SCMP_SYS(mknodat),
                     SCMP_SYS(unlink), SCMP_SYS(unlinkat), SCMP_SYS(rename), SCMP_SYS(renameat),
                     SCMP_SYS(renameat2), SCMP_SYS(mkdir), SCMP_SYS(mkdirat), SCMP_SYS(rmdir),
                     SCMP_SYS(link), SCMP_SYS(linkat), SCMP_SYS(symlink), SCMP_SYS(symlinkat),
                     SCMP_SYS(truncate), SCMP_SYS(chmod), SCMP_SYS(fchmodat), SCMP_SYS(chown),
                     SCMP_SYS(lchown), SCMP_SYS(fchownat), SCMP_SYS(utimensat), SCMP_SYS(utimes),
                     SCMP_SYS(setxattr), SCMP_SYS(lsetxattr), SCMP_SYS(removexattr),
                     SCMP_SYS(lremovexattr)})
        refuse(call);
    if (!kAddressSanitizer)
        refuse(SCMP_SYS(ptrace));
    // Threads only: a clone without CLONE_THREAD is a new process. clone3 passes its flags in
    // memory the filter cannot read; refused as missing, the C library falls back to clone.
    // The sanitizer build's leak check at exit runs a tracer that shares the address space
    // (CLONE_VM) and traces the threads: there such clones and ptrace are let through, still
    // inside the jail, which they inherit.
    if (kAddressSanitizer)
        rc |= seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                               SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | CLONE_VM, 0));
    else
        rc |= seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                               SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    refuse(SCMP_SYS(clone3), ENOSYS);
    // Signals to this process only.
    const scmp_datum_t self = scmp_datum_t(::getpid());
    for (int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo),
                     SCMP_SYS(rt_tgsigqueueinfo)})
        rc |= seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1, SCMP_A0(SCMP_CMP_NE, self, 0));
    if (openNothing) {
        for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(creat)})
            refuse(call, EACCES);
    }
    rc |= seccomp_load(filter);
    seccomp_release(filter);
    return rc == 0;
}

} // namespace

QByteArrayList fontFolders()
{
    QByteArrayList folders;
    auto add = [&](FcStrList *list) {
        while (FcChar8 *path = FcStrListNext(list))
            folders.append(QByteArray(reinterpret_cast<const char *>(path)));
        FcStrListDone(list);
    };
    if (FcConfig *config = FcConfigGetCurrent()) {
        add(FcConfigGetFontDirs(config));
        add(FcConfigGetCacheDirs(config));
    }
    // libwmf's font maps and the fonts they name.
    folders << "/usr/share/fonts" << "/etc/libwmf.fontmap" << "/var/lib/ghostscript/fonts";
    return folders;
}

quint32 closeJail(const QByteArrayList &readableFolders, bool tryLandlock)
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return 0;
    const bool landlocked = tryLandlock && landlock(readableFolders);
    if (!seccomp(!landlocked))
        return 0;
    return landlocked ? kJailSeccomp | kJailLandlock : quint32(kJailSeccomp);
}

} // namespace quadrivo
