/*
 * Lets a newly started program pass its file paths to an editor already running for the same user
 * and display, over a local socket. The sender, handToRunningEditor(), connects, writes the
 * encoded list, closes its writing half and waits for a one-byte answer. The receiver,
 * EditorServer, claims the path in listen(), collects each list in takeConnection(), answers, and
 * then emits filesHanded. Both sides check the path with placeAt() before touching it.
 */
#include "platform/singleinstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/handedfiles.h"

namespace quadrivo {

namespace {

constexpr int kHandOverMs = 5000;
constexpr int kReadMs = 5000;
constexpr int kMaxConnections = 8;
constexpr char kTaken = 'K';

// Keeps ASCII letters, digits, ".", "_" and "-" and turns every other byte into "_", so a display
// name cannot add a slash to the socket's path.
QString sanitised(const QByteArray &value)
{
    QString out;
    for (const char c : value) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == '.' || c == '_' || c == '-';
        out.append(plain ? QChar::fromLatin1(c) : QChar(u'_'));
    }
    return out;
}

enum class Place { Missing, OwnSocket, NotOurs };

Place placeAt(const QByteArray &path)
{
    // lstat() does not follow a symbolic link, so a link counts as NotOurs even when it leads to a
    // socket of this user. An error other than ENOENT counts as NotOurs too, since nothing is
    // known about the place.
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? Place::Missing : Place::NotOurs;
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
        return Place::NotOurs;
    return Place::OwnSocket;
}

// A connected socket to `path`, or -1 with errno set.
int connectTo(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The equal case is refused to leave room for the closing zero: sun_path has 108 bytes on
    // Linux, so 107 is the longest path. The zeroed address supplies that byte.
    if (size_t(path.size()) >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        // close() may overwrite errno, and the callers tell a dead socket from other failures by
        // it.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error here instead of a SIGPIPE that would end the program.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Whether the program at the other end of a connection runs as this user. The runtime folder
// already keeps other users out; the peer's own credentials are checked as well, so that a folder
// opened up later, or a socket handed on, lets no one else's files in.
bool fromThisUser(qintptr fd)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer)
           && peer.uid == ::getuid();
}

bool awaitTaken(int fd)
{
    pollfd wait{fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&wait, 1, kHandOverMs);
    while (ready < 0 && errno == EINTR);
    char answer = 0;
    // A peer that hangs up also makes poll() report ready; recv() then returns 0 and the answer
    // counts as no.
    return ready == 1 && ::recv(fd, &answer, 1, 0) == 1 && answer == kTaken;
}

} // namespace

QString editorSocketPath()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.startsWith('/'))
        return QString();
    struct stat info;
    // Requires a real folder of this user with no rights for group or others: mode 0700 passes,
    // 0750 does not.
    if (::lstat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QString();
    // User 1000 with DISPLAY ":0" and WAYLAND_DISPLAY "wayland-0" gets
    // "quadrivo-1000-_0-wayland-0", so each session display has an editor of its own. An unset
    // variable leaves its part empty.
    const QString path = QFile::decodeName(runtime) + QStringLiteral("/quadrivo-%1-%2-%3")
                             .arg(::getuid())
                             .arg(sanitised(qgetenv("DISPLAY")), sanitised(qgetenv("WAYLAND_DISPLAY")));
    // The same bound as in connectTo(), checked on the encoded bytes, which can outnumber the
    // characters.
    if (size_t(QFile::encodeName(path).size()) >= sizeof(sockaddr_un::sun_path))
        return QString();
    return path;
}

HandOver handToRunningEditor(const QString &socketPath, const QStringList &paths)
{
    const QByteArray path = QFile::encodeName(socketPath);
    switch (placeAt(path)) {
    case Place::Missing:
        return HandOver::NoEditor;
    case Place::NotOurs:
        return HandOver::Refused;
    case Place::OwnSocket:
        break;
    }
    const int fd = connectTo(path);
    // A refused connection means a socket file with no listener, and ENOENT means it vanished
    // since the check; both count as no editor running.
    if (fd < 0)
        return errno == ECONNREFUSED || errno == ENOENT ? HandOver::NoEditor : HandOver::Failed;
    // The steps run in order and stop at the first failure. Failed does not prove that the editor
    // got nothing: its answer may have been late.
    const bool taken = sendAll(fd, encodeHandedFiles(paths)) && ::shutdown(fd, SHUT_WR) == 0 && awaitTaken(fd);
    ::close(fd);
    return taken ? HandOver::Handed : HandOver::Failed;
}

EditorServer::EditorServer(QObject *parent)
    : QObject(parent)
{
}

EditorServer::~EditorServer()
{
    if (mServer)
        mServer->close();   // removes the socket file
}

bool EditorServer::listen(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    switch (placeAt(path)) {
    case Place::NotOurs:
        return false;
    case Place::OwnSocket: {
        // Left by an editor that ended without removing it, unless one answers there now.
        const int fd = connectTo(path);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        // Only a refused connection shows that nobody listens. After any other error the file
        // stays, as it may belong to a live editor.
        if (errno != ECONNREFUSED)
            return false;
        // Needed before listening, because QLocalServer does not take over an existing socket
        // file.
        QLocalServer::removeServer(socketPath);
        break;
    }
    case Place::Missing:
        break;
    }
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    mServer->setMaxPendingConnections(kMaxConnections);
    if (!mServer->listen(socketPath)) {
        delete mServer;
        mServer = nullptr;
        return false;
    }
    connect(mServer, &QLocalServer::newConnection, this, &EditorServer::takeConnection);
    return true;
}

void EditorServer::takeConnection()
{
    while (QLocalSocket *socket = mServer->nextPendingConnection()) {
        // findChildren() searches recursively, so the new socket, still a child of mServer, is
        // counted as well: the eighth is served and a ninth is dropped.
        if (findChildren<QLocalSocket *>().size() > kMaxConnections || !fromThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        // Bounds what one sender can pile up unread in this process.
        socket->setReadBufferSize(64 * 1024);
        // Shared with the handler below, so a list that arrives in several pieces keeps its
        // progress between readyRead signals, and the reader goes away with the connection.
        auto reader = std::make_shared<HandedFilesReader>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
            while (socket->bytesAvailable() > 0 && reader->state() == HandedFilesReader::Reading)
                reader->feed(socket->read(64 * 1024));
            if (reader->state() == HandedFilesReader::Invalid) {
                socket->abort();
                socket->deleteLater();
            } else if (reader->state() == HandedFilesReader::Complete) {
                // Copied first: dropping the connection drops this function's captures.
                EditorServer *server = this;
                QLocalSocket *taken = socket;
                const QStringList paths = reader->paths();
                // With the handler gone, further bytes from this sender cannot emit filesHanded a
                // second time.
                disconnect(taken, &QLocalSocket::readyRead, server, nullptr);
                // The answer confirms that the list arrived whole; it is written before the signal
                // and says nothing about whether the files open.
                taken->write(&kTaken, 1);
                taken->disconnectFromServer();
                emit server->filesHanded(paths);
            }
        });
        // The ordinary end of a connection: the socket deletes itself once it is disconnected,
        // which also cancels the timer below, as the socket is its context.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A sender that stops half-way is dropped.
        QTimer::singleShot(kReadMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
}

} // namespace quadrivo
