/*
 * Routes SIGINT and SIGTERM through a socket pair: the handler writes the signal number as one
 * byte to one end, and a QSocketNotifier on the other end wakes the event loop, which reads the
 * byte and emits stopped(). Both ends are non-blocking, so take() returns 0 at once when no byte
 * waits. The destructor restores the handlers that were saved.
 */
#include "StopSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor: the notifier reads it on the
// thread of the event loop.
int g_pipe[2] = { -1, -1 };
struct sigaction g_previous[2];
constexpr int kSignals[2] = { SIGINT, SIGTERM };

void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent)
{
    // If the pair cannot be made, no handler is installed and m_notifier stays null, so take()
    // returns 0 and the destructor does nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        if (const int signal = take())
            emit stopped(signal);
    });
    for (int i = 0; i < 2; ++i) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

int StopSignals::take()
{
    unsigned char byte = 0;
    if (!m_notifier || ::read(g_pipe[1], &byte, 1) != 1)
        return 0;
    return byte;
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
