#include "platform/quitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quadrivo {

namespace {

// The pipe's writing end, for the signal handler: a handler gets nothing but the signal number.
int gWriteEnd = -1;

extern "C" void writeSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a signal that is waiting to be read: this one may go.
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals()
{
    Q_ASSERT(gWriteEnd < 0);
    if (::pipe2(mPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // No pipe: the signals keep their default action and end the program at once.
        mPipe[0] = mPipe[1] = -1;
        return;
    }
    gWriteEnd = mPipe[1];
    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        if (::sigaction(kSignals[i], nullptr, &mPrevious[i]) != 0 || mPrevious[i].sa_handler == SIG_IGN)
            continue;
        mCaught[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

QuitSignals::~QuitSignals()
{
    for (int i = 0; i < 3; ++i)
        if (mCaught[i])
            ::sigaction(kSignals[i], &mPrevious[i], nullptr);
    if (mPipe[0] < 0)
        return;
    gWriteEnd = -1;
    ::close(mPipe[0]);
    ::close(mPipe[1]);
}

void QuitSignals::quitOnSignal(QObject *context, std::function<void()> quit)
{
    if (mPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(mPipe[0], QSocketNotifier::Read, context);
    const int readEnd = mPipe[0];
    QObject::connect(notifier, &QSocketNotifier::activated, context, [readEnd, quit = std::move(quit)] {
        unsigned char bytes[16];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        quit();
    });
}

} // namespace quadrivo
