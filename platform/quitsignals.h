#pragma once

#include <QObject>

#include <functional>
#include <signal.h>

namespace quadrivo {

// SIGTERM, SIGHUP and SIGINT (the session ending, the terminal closing, Ctrl+C) end the program
// the way its own Sair does, through the event loop, so that everything made at the start is
// undone on the way out, such as the private settings folder. The signal handler only writes the
// signal's number into a pipe; a socket notifier reads it in the event loop and calls `quit`.
// A signal that the program was started ignoring (nohup, a shell's background job) stays ignored.
// One object at a time.
class QuitSignals
{
public:
    // Catches the signals from here on; one that comes before quitOnSignal() waits in the pipe.
    QuitSignals();
    // The signals' earlier actions again.
    ~QuitSignals();

    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    // Calls `quit` in the event loop each time one of the signals has come, for as long as
    // `context` lives (destroy it before the application object).
    void quitOnSignal(QObject *context, std::function<void()> quit);

private:
    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

    int mPipe[2] = {-1, -1};
    struct sigaction mPrevious[3] = {};
    bool mCaught[3] = {};
};

} // namespace quadrivo
