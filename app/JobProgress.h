#pragma once

#include "Job.h"
#include "JobWait.h"

#include <QPointer>
#include <chrono>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// How a window waits for a job that one of its handlers runs: the window
// takes no input meanwhile, and input given meanwhile is dropped, never
// replayed; once the job has run for about half a second a small dialog
// says what runs, shows its progress where it is known and offers
// "Cancelar" (Escape too), which kills the job. While it lives it is the
// program's job tracker.
class JobProgress final : public JobTracker {
public:
    static constexpr std::chrono::milliseconds kShowAfter { 500 };

    explicit JobProgress(QWidget* window);
    ~JobProgress() override;
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    void wait(Job& job) override;

    // The job being waited for; null when none.
    Job* current() const { return m_current; }
    // Kills the job being waited for, as "Cancelar" does.
    void cancel();
    // The dialog while it is shown; null otherwise.
    QDialog* dialog() const;

private:
    void showDialog(Job& job);

    QWidget* m_window;
    QPointer<Job> m_current;
    QDialog* m_dialog = nullptr;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    JobTracker* m_previous = nullptr;
};
