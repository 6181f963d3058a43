#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class Job;
class QEventLoop;
class QCommandLineParser;
class QNetworkAccessManager;
class Services;
class StopSignals;
struct Settings;

// The program's commands for scripts and pipes: what to do comes from the
// arguments, the text from a file or standard input, the answer goes to
// standard output as UTF-8 and every message to standard error. The same
// services and settings' defaults as the window's answer; it runs on a
// QCoreApplication, without a display, widgets or the browser engine.
class CommandLine final : public QObject {
    Q_OBJECT
public:
    // Exit statuses besides 128 + the number of a signal that stopped it.
    enum Status {
        Success = 0,
        NotFound = 1, // the dictionaries have nothing for the word
        Usage = 2, // an unknown command or option, a missing or extra argument
        BadInput = 3, // a file missing or unreadable, input that is not UTF-8 text
        Failed = 4, // the job failed: no route, an engine, a server or a dictionary
    };

    // Whether the program's arguments (its name first) ask for a command
    // rather than the window: a command, help or version, or anything that
    // is neither one of Qt's own options nor an existing file.
    static bool requested(const QStringList& arguments);

    explicit CommandLine(QObject* parent = nullptr);
    ~CommandLine() override;

    // Runs the command of the application's arguments to its end.
    int exec();

private:
    int run(const QStringList& arguments);
    // Each command with its positional arguments; without them it only adds
    // its options and help to the parser.
    int translate(QCommandLineParser& parser, const QStringList* given);
    int synonyms(QCommandLineParser& parser, const QStringList* given);
    int define(QCommandLineParser& parser, const QStringList* given);
    int spell(QCommandLineParser& parser, const QStringList* given);
    int grammar(QCommandLineParser& parser, const QStringList* given);
    // Runs `job` until it ends or a signal stops it; the status.
    int runJob(Job& job);
    // Runs the event loop until finish() or a signal; the status.
    int wait();
    void finish(int status);
    // A signal asks to stop: what runs is ended.
    void stopped(int signal);
    Services& services();

    std::unique_ptr<QNetworkAccessManager> m_http;
    std::unique_ptr<Services> m_services;
    QString m_command;
    Job* m_job = nullptr; // the job waited for
    QEventLoop* m_loop = nullptr;
    std::unique_ptr<StopSignals> m_stops; // from the first use of the services
    int m_status = -1;
};
