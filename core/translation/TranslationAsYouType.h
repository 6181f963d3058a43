#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class TranslationJob;

// Translation while a person types: a change waits for a pause of `delay`,
// then the text is translated in the background, one request at a time. A
// change made while a request runs drops its answer; the latest text goes
// once the request is over. Nothing waits on the caller's side.
class TranslationAsYouType final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDelay { 300 };

    // What to translate at the moment of the request: the job, not started,
    // and who it asks. Without a job nothing is sent.
    struct Request {
        std::function<std::unique_ptr<TranslationJob>()> job;
        QString engine;
    };
    using Source = std::function<Request()>;

    explicit TranslationAsYouType(Source source, QObject* parent = nullptr);
    ~TranslationAsYouType() override;

    void setDelay(std::chrono::milliseconds delay) { m_pause.setInterval(delay); }

    // The text, the languages or the engine changed: translate after the pause.
    void changed();
    // Nothing more: the pause ends and a running request is killed.
    void stop();
    // A request runs.
    bool isTranslating() const { return m_job != nullptr; }

Q_SIGNALS:
    // A request went out to `engine`, as the translator names itself.
    void started(const QString& engine);
    // The answer to the text as it still is.
    void translated(const QString& text, const QString& engine, const QString& pivot);
    void failed(const QString& message);

private:
    void send();
    void over();

    Source m_source;
    QTimer m_pause;
    std::unique_ptr<TranslationJob> m_job;
    QString m_engine; // of the running request
    quint64 m_change = 0; // counts the changes
    quint64 m_asked = 0; // the change the running request answers
    bool m_waiting = false; // the pause ended while a request ran
};
