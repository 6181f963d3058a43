#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT (Ctrl+C) and SIGTERM into a Qt signal on this object's
// thread, so that what runs can be ended and reaped before the process
// exits. While it lives the two signals no longer end the process at once.
class StopSignals final : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    // The signals end the process again as they did before.
    ~StopSignals() override;

    // The signal that came and was not yet told, taken; 0 if none. A job
    // whose programs a Ctrl+C ended too may end before the signal is told.
    int take();

signals:
    void stopped(int signal);

private:
    QSocketNotifier* m_notifier = nullptr;
};
