#include "pictures/metafileprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/privateprograms.h"
#include "pictures/metafileframes.h"
#include "pictures/error.h"

extern char **environ;

namespace quadrivo {

using namespace metafileframes;

QString metafileRendererName()
{
    return QStringLiteral("quadrivo-metafile");
}

QStringList metafileRendererCandidates(const QString &executableFolder, const QString &installedRelative)
{
    return privateProgramCandidates(executableFolder, installedRelative, metafileRendererName());
}

QString metafileRendererPath(const QString &executableFolder, const QString &installedRelative)
{
    const QStringList candidates = metafileRendererCandidates(executableFolder, installedRelative);
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QFileInfo(candidates.last()).dir().exists() ? candidates.last() : candidates.first();
}

QString metafileRendererPath()
{
    return metafileRendererPath(QCoreApplication::applicationDirPath(), privateProgramsFromBin());
}

int metafileRendererTimeoutMs()
{
    return kAddressSanitizer ? 20000 : 2000;
}

namespace {

[[noreturn]] void invalid()
{
    raise(QStringLiteral("Metafile image is not valid"));
}

// A descriptor closed when it goes out of scope.
struct Fd
{
    int fd = -1;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// SIGPIPE blocked on this thread while it writes to the child, so that a child gone early makes
// write() fail with EPIPE instead of ending the program; a SIGPIPE raised meanwhile is taken
// back before the mask is restored.
class SigpipeBlocked
{
public:
    SigpipeBlocked()
    {
        sigemptyset(&mPipe);
        sigaddset(&mPipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        mWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &mPipe, &mOld);
    }
    ~SigpipeBlocked()
    {
        if (!mWasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec now = {0, 0};
                sigtimedwait(&mPipe, nullptr, &now);
            }
        }
        pthread_sigmask(SIG_SETMASK, &mOld, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked &) = delete;
    SigpipeBlocked &operator=(const SigpipeBlocked &) = delete;

private:
    sigset_t mPipe;
    sigset_t mOld;
    bool mWasPending = false;
};

// Starts the renderer with `toChild` as its standard input, `fromChild` as its standard output,
// /dev/null as its standard error, no other descriptor, default signal handling and "/" as its
// folder. Returns 0 or the error number of the failed start.
int spawnRenderer(const QByteArray &path, int toChild, int fromChild, pid_t *pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, toChild, 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    const int error = posix_spawn(pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

QByteArray requestHeader(const QByteArray &fileBytes, bool enhanced, QSize keep)
{
    const quint32 words[kRequestWords] = {kRequestMagic, enhanced ? 1u : 0u, quint32(keep.width()),
                                          quint32(keep.height()), quint32(fileBytes.size())};
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words);
}

// Writes the request and reads the reply at the same time (either may fill its pipe), until the
// reply ends, it grows past `replyLimit` bytes or the deadline passes. False when the exchange
// did not end by itself.
bool exchange(Fd &toChild, int fromChild, const QByteArray &header, const QByteArray &body,
              qsizetype replyLimit, QByteArray *reply, const QDeadlineTimer &deadline)
{
    const QByteArray *parts[] = {&header, &body};
    int part = 0;
    qsizetype written = 0;
    bool writing = true;
    char buffer[65536];
    for (;;) {
        while (writing && part < 2 && written == parts[part]->size()) {
            ++part;
            written = 0;
        }
        if (writing && part == 2) {
            toChild.reset();
            writing = false;
        }
        pollfd fds[2] = {{fromChild, POLLIN, 0}, {toChild.fd, POLLOUT, 0}};
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        const int ready = ::poll(fds, writing ? 2 : 1, int(std::min<qint64>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        if (writing && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const QByteArray &data = *parts[part];
            const ssize_t n = ::write(toChild.fd, data.constData() + written,
                                      size_t(std::min<qsizetype>(data.size() - written, 65536)));
            if (n > 0) {
                written += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // The child stopped reading (it refused, or it died): its reply or its end tells.
                toChild.reset();
                writing = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t n = ::read(fromChild, buffer, sizeof buffer);
            if (n == 0)
                return true;
            if (n > 0) {
                if (reply->size() + n > replyLimit)
                    return false;
                reply->append(buffer, n);
            } else if (errno != EAGAIN && errno != EINTR) {
                return false;
            }
        }
    }
}

// Said once per run: without Landlock the renderer cannot read the font folders either, so it
// opens no file at all and draws text with the fonts it loaded before the jail closed.
void tellJail(quint32 jail)
{
    static std::atomic_bool told{false};
    if (!(jail & kJailLandlock) && !told.exchange(true))
        qWarning("quadrivo: this kernel offers no Landlock; metafiles are drawn with the seccomp jail "
                 "only, which opens no file at all (text uses the fonts loaded before it closes)");
}

// The picture of a reply that is exactly one well-formed frame for a request of at most `keep`.
QImage pictureOf(const QByteArray &reply, QSize keep)
{
    const qsizetype headerBytes = kReplyWords * sizeof(quint32);
    if (reply.size() < headerBytes)
        invalid();
    quint32 words[kReplyWords];
    std::memcpy(words, reply.constData(), sizeof words);
    const quint32 magic = words[0], status = words[1], width = words[3], height = words[4];
    if (magic != kReplyMagic)
        invalid();
    tellJail(words[2]);
    if (status != kPicture || width < 1 || height < 1
        || width > quint32(keep.width()) || height > quint32(keep.height())
        || reply.size() != headerBytes + qsizetype(width) * height * 4)
        invalid();
    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        invalid();
    const char *pixels = reply.constData() + headerBytes;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::memcpy(line, pixels + qsizetype(y) * width * 4, size_t(width) * 4);
        for (int x = 0; x < image.width(); ++x)
            line[x] |= 0xFF000000u;   // RGB32 pixels are opaque, whatever the child sent
    }
    return image;
}

} // namespace

QImage renderMetafileApart(const QString &renderer, const QByteArray &fileBytes, bool enhanced,
                           QSize largest)
{
    const QDeadlineTimer deadline(metafileRendererTimeoutMs());
    if (fileBytes.size() > qsizetype(kMaxFileBytes))
        invalid();
    const QSize keep(largest.isValid() ? std::min<int>(largest.width(), kMaxSide) : int(kMaxSide),
                     largest.isValid() ? std::min<int>(largest.height(), kMaxSide) : int(kMaxSide));
    if (keep.isEmpty())
        invalid();

    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        raise(QStringLiteral("Cannot run the metafile renderer %1: %2")
                  .arg(QDir::toNativeSeparators(renderer), qt_error_string(errno)));
    Fd toRead{toChild[0]}, toWrite{toChild[1]};
    if (::pipe2(fromChild, O_CLOEXEC) != 0)
        raise(QStringLiteral("Cannot run the metafile renderer %1: %2")
                  .arg(QDir::toNativeSeparators(renderer), qt_error_string(errno)));
    Fd fromRead{fromChild[0]}, fromWrite{fromChild[1]};

    pid_t pid = -1;
    const int error = spawnRenderer(QFile::encodeName(renderer), toRead.fd, fromWrite.fd, &pid);
    toRead.reset();
    fromWrite.reset();
    if (error != 0)
        raise(QStringLiteral("Cannot run the metafile renderer %1: %2")
                  .arg(QDir::toNativeSeparators(renderer), qt_error_string(error)));

    ::fcntl(toWrite.fd, F_SETFL, O_NONBLOCK);
    ::fcntl(fromRead.fd, F_SETFL, O_NONBLOCK);
    QByteArray reply;
    const qsizetype replyLimit = kReplyWords * 4 + qsizetype(keep.width()) * keep.height() * 4;
    bool ended;
    {
        const SigpipeBlocked quiet;
        ended = exchange(toWrite, fromRead.fd, requestHeader(fileBytes, enhanced, keep), fileBytes,
                         replyLimit, &reply, deadline);
        toWrite.reset();
    }
    // A child that closed its output may still run: it is given what is left of its time.
    int status = 0;
    pid_t waited = 0;
    while (ended && (waited = ::waitpid(pid, &status, WNOHANG)) == 0 && !deadline.hasExpired())
        QThread::usleep(200);
    if (waited != pid) {
        ended = false;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        invalid();
    return pictureOf(reply, keep);
}

QImage renderMetafileApart(const QByteArray &fileBytes, bool enhanced, QSize largest)
{
    return renderMetafileApart(metafileRendererPath(), fileBytes, enhanced, largest);
}

} // namespace quadrivo
