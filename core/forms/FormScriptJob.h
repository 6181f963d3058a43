#pragma once

#include "Job.h"

#include <QJsonObject>
#include <QString>

class ScriptRunner;

// One script of the form filling as a job, ended by the page's answer: a JSON
// object. A page that goes, a renderer that dies, a script that fails and
// 15 s without an answer end it with "Exception in safecall method"; an
// answer that found something other than one element with "Interface not
// supported".
class FormScriptJob final : public Job {
    Q_OBJECT
public:
    FormScriptJob(ScriptRunner& runner, const QString& source, QObject* parent = nullptr);

    // What the script answered, once the job has succeeded.
    const QJsonObject& answer() const { return m_answer; }

protected:
    void run() override;
    // A script that runs cannot be called back: its answer is dropped.
    void release() override { }
    QString stallMessage() const override;
    QString overdueMessage() const override;

private:
    void answered(const QVariant& value);

    ScriptRunner& m_runner;
    QString m_source;
    QJsonObject m_answer;
};
