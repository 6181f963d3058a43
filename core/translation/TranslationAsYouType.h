#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class TranslationJob;

// Translation while a person types: the text is translated in the
// background after a pause of `delay`, and every `kFollow` while the typing
// goes on, one request at a time; the latest text goes once a request is
// over. Answers come in the order of the texts, so the last one shown
// answers the text as it is. Nothing waits on the caller's side.
class TranslationAsYouType final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDelay { 300 };
    static constexpr std::chrono::milliseconds kFollow { 500 };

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

    // The text changed: translate after the pause, or sooner while the
    // typing goes on.
    void changed();
    // The languages or the engine changed: an answer to an earlier request
    // no longer fits, and the text goes after the pause.
    void routeChanged();
    // Nothing more: the pause ends and a running request is killed.
    void stop();
    // A request runs.
    bool isTranslating() const { return m_job != nullptr; }

Q_SIGNALS:
    // A request went out to `engine`, as the translator names itself.
    void started(const QString& engine);
    // The answer to the text as it is, or as it was a moment ago while the
    // typing goes on; never older than an answer given before.
    void translated(const QString& text, const QString& engine, const QString& pivot);
    void failed(const QString& message);

private:
    void send();
    void over();

    Source m_source;
    QTimer m_pause;
    QTimer m_follow; // runs from the first change not yet sent
    std::unique_ptr<TranslationJob> m_job;
    QString m_engine; // of the running request
    quint64 m_change = 0; // counts the changes
    quint64 m_routeChange = 0; // the last change of languages or engine
    quint64 m_asked = 0; // the change the running request answers
    quint64 m_sent = 0; // the change the last request answered
    bool m_waiting = false; // a timer ended while a request ran
};
