#include "JobProgress.h"

#include "Dialogs.h"
#include "InputEater.h"
#include "Job.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Input for `allowed`, what it holds and its window is let through.
InputEater::Allowed onlyFor(QWidget* allowed)
{
    return [allowed](QObject* watched) {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return widget == allowed || allowed->isAncestorOf(widget);
        if (auto* window = qobject_cast<QWindow*>(watched))
            return window == allowed->windowHandle();
        return false;
    };
}

int percentOf(qint64 processed, qint64 total)
{
    if (total <= 0)
        return 0;
    return int(std::clamp<qint64>(processed * 100 / total, 0, 100));
}

} // namespace

JobProgress::JobProgress(QWidget* window)
    : m_window(window)
    , m_previous(vexa::jobTracker())
{
    vexa::setJobTracker(this);
}

JobProgress::~JobProgress()
{
    if (vexa::jobTracker() == this)
        vexa::setJobTracker(m_previous == this ? nullptr : m_previous);
    delete m_dialog;
}

void JobProgress::cancel()
{
    if (m_current)
        m_current->kill();
}

QDialog* JobProgress::dialog() const { return m_dialog && m_dialog->isVisible() ? m_dialog : nullptr; }

void JobProgress::wait(Job& job)
{
    if (job.isFinished())
        return;
    // A job waited for inside another's wait (a handler of a nested loop)
    // keeps the outer one's dialog; the innermost one is the one cancelled.
    const QPointer<Job> outer = m_current;
    m_current = &job;

    QEventLoop loop;
    QObject::connect(&job, &Job::finished, &loop, &QEventLoop::quit);
    bool dialogShown = false;
    {
        // Until the dialog shows, nobody's input is taken; what Qt held back
        // meanwhile is dropped when the loop ends.
        const InputEater eater;
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, &loop, &QEventLoop::quit);
        later.start(kShowAfter);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::processEvents();
        dialogShown = job.isRunning() && !later.isActive() && !QCoreApplication::closingDown();
    }
    if (dialogShown) {
        showDialog(job);
        const InputEater eater(onlyFor(m_dialog));
        if (job.isRunning())
            loop.exec();
        m_dialog->hide();
        QCoreApplication::processEvents();
    }
    m_current = outer;
}

void JobProgress::showDialog(Job& job)
{
    if (!m_dialog) {
        m_dialog = new QDialog(m_window, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        m_dialog->setObjectName(QStringLiteral("dlgProgreso"));
        m_dialog->setWindowTitle(vexa::applicationTitle());
        // Not modal: the window must still hear its close button, which
        // cancels too; its input goes to the eater instead.
        auto* layout = new QVBoxLayout(m_dialog);
        m_text = new QLabel(m_dialog);
        m_text->setObjectName(QStringLiteral("lProgreso"));
        m_text->setWordWrap(true);
        m_text->setMinimumWidth(320);
        m_bar = new QProgressBar(m_dialog);
        m_bar->setObjectName(QStringLiteral("pbProgreso"));
        m_bar->setAccessibleName(QStringLiteral("Progreso"));
        m_cancel = new QPushButton(QStringLiteral("Cancelar"), m_dialog);
        m_cancel->setObjectName(QStringLiteral("btCancelar"));
        m_cancel->setAutoDefault(true);
        m_cancel->setDefault(true);
        layout->addWidget(m_text);
        layout->addWidget(m_bar);
        layout->addWidget(m_cancel, 0, Qt::AlignRight);
        // Escape, the window's close button and "Cancelar" all cancel.
        QObject::connect(m_dialog, &QDialog::rejected, m_dialog, [this] { cancel(); });
        QObject::connect(m_cancel, &QPushButton::clicked, m_dialog, [this] { cancel(); });
    }
    const auto describe = [this](const QString& text) {
        m_text->setText(text);
        m_dialog->setAccessibleDescription(text);
    };
    const auto progress = [this](qint64 processed, qint64 total) {
        if (total > 0) {
            m_bar->setRange(0, 100);
            m_bar->setValue(percentOf(processed, total));
        } else {
            m_bar->setRange(0, 0); // moves without telling how far
        }
    };
    describe(job.description().isEmpty() ? QStringLiteral("Trabajando...") : job.description());
    progress(job.processed(), job.total());
    QObject::connect(&job, &Job::descriptionChanged, m_dialog, describe);
    QObject::connect(&job, &Job::progressChanged, m_dialog, progress);
    QObject::connect(&job, &Job::finished, m_dialog, [this, &job] { job.disconnect(m_dialog); });
    m_dialog->adjustSize();
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    m_cancel->setFocus();
}
