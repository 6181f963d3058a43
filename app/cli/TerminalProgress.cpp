/*
 * Draws a one-line progress message for a running Job on standard error, but only when standard
 * error is a terminal. A timer polls twice per quiet period, nothing appears until 500 ms have
 * passed, and the line is redrawn only when its text changes. When the job finishes or the object
 * is destroyed, the line is erased.
 */
#include "TerminalProgress.h"

#include "Job.h"

#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kQuietMilliseconds = 500;
}

TerminalProgress::TerminalProgress(Job& job, QObject* parent)
    : QObject(parent)
    , m_job(job)
{
    if (!::isatty(STDERR_FILENO))
        return;
    m_since.start();
    auto* timer = new QTimer(this);
    timer->setInterval(kQuietMilliseconds / 2);
    connect(timer, &QTimer::timeout, this, &TerminalProgress::show);
    timer->start();
    connect(&job, &Job::finished, this, [this, timer] {
        timer->stop();
        clear();
    });
}

TerminalProgress::~TerminalProgress() { clear(); }

void TerminalProgress::show()
{
    if (!m_since.isValid() || m_since.elapsed() < kQuietMilliseconds || !m_job.isRunning())
        return;
    QString line = m_job.description();
    if (m_job.total() > 0)
        line += QStringLiteral(" %1 %").arg(qMin<qint64>(100, m_job.processed() * 100 / m_job.total()));
    if (line == m_shown)
        return;
    m_shown = line;
    // Back to the start of the line, the line cleared, the text.
    std::fprintf(stderr, "\r\033[K%s", line.toUtf8().constData());
    std::fflush(stderr);
}

void TerminalProgress::clear()
{
    if (m_shown.isEmpty())
        return;
    m_shown.clear();
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}
