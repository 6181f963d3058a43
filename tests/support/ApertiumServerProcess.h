#pragma once

#include <QProcess>
#include <QString>
#include <QUrl>

// A real apertium-apy for a test, on a free port of 127.0.0.1, serving the
// installed pairs. It runs in a process group of its own, so that stopping
// it also ends the translation pipelines it started.
class ApertiumServerProcess final {
public:
    explicit ApertiumServerProcess(const QString& modesDirectory);
    ~ApertiumServerProcess();
    ApertiumServerProcess(const ApertiumServerProcess&) = delete;
    ApertiumServerProcess& operator=(const ApertiumServerProcess&) = delete;

    // Waits until the server answers /listPairs; false with the reason in
    // error() when it does not start.
    bool start(int timeoutMs = 120000);
    QString error() const { return m_error; }
    QUrl url() const { return m_url; }
    void stop();

private:
    QProcess m_process;
    QString m_modes;
    QUrl m_url;
    QString m_error;
    QByteArray m_output;
};
