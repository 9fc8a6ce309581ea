#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace quadrivo {

// One editor per desktop login: the first editor of a user on a display listens on a local
// socket in the user's private runtime folder, and a later start hands its files to it and ends.

// The socket of this user's editor on this display: $XDG_RUNTIME_DIR/quadrivo-UID-DISPLAY, the
// display being the DISPLAY and WAYLAND_DISPLAY values with every character but letters, digits,
// '.', '_' and '-' made '_'. Empty when there is no such folder of the user's own, closed to
// everyone else (mode 0700 or stricter), or the path is too long for a socket: the editor then
// runs on its own, as a shared folder could hold a socket anyone put there.
QString editorSocketPath();

enum class HandOver {
    Handed,     // the running editor took the files
    NoEditor,   // no editor listens there (no socket, or one left by an editor that ended)
    Refused,    // the place holds something not to be used: another user's, or not a socket
    Failed,     // an editor listens but did not take the files in time
};

// Hands `paths` (absolute) to the editor listening at `socketPath`, waiting a few seconds at most
// for it to say it took them. Needs no application object.
HandOver handToRunningEditor(const QString &socketPath, const QStringList &paths);

// The running editor's side: listens at the socket and announces each well-formed message.
// Whoever can reach the socket may send anything: a message is read within a size bound and a
// few seconds, and a malformed one is dropped with its connection.
class EditorServer : public QObject
{
    Q_OBJECT

public:
    explicit EditorServer(QObject *parent = nullptr);
    ~EditorServer() override;

    // Listens at `socketPath`. A socket of the user's own that no editor answers on (one left by
    // an editor that crashed) is replaced; anything else there (another user's file, a file that
    // is not a socket, a live editor) is left alone, and false is returned.
    bool listen(const QString &socketPath);

signals:
    // A later start handed these files (possibly none: it only asked to be shown).
    void filesHanded(const QStringList &paths);

private:
    void takeConnection();

    QLocalServer *mServer = nullptr;
};

} // namespace quadrivo
