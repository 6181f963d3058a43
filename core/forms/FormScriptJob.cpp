/*
 * Runs one script through a ScriptRunner as a Job. run() hands over the script, and answered()
 * turns the page's value into the job's end: success only for a JSON object with no "error" key
 * and no "notElement" flag.
 */
#include "FormScriptJob.h"

#include "Exception.h"
#include "ScriptRunner.h"

#include <QJsonDocument>
#include <QPointer>

using namespace std::chrono_literals;

namespace {

const QString kSafecallError = QStringLiteral("Exception in safecall method");
const QString kNotSupportedError = QStringLiteral("Interface not supported");

} // namespace

FormScriptJob::FormScriptJob(ScriptRunner& runner, const QString& source, QObject* parent)
    : Job(parent)
    , m_runner(runner)
    , m_source(source)
{
    // Only the stall limit is set. A stall and an overdue job both end with the safecall message.
    RequestLimits limits;
    limits.stall = 15s;
    setLimits(limits);
}

QString FormScriptJob::stallMessage() const { return kSafecallError; }

QString FormScriptJob::overdueMessage() const { return kSafecallError; }

void FormScriptJob::run()
{
    // The answer may come after the job has ended or gone.
    const QPointer<FormScriptJob> self(this);
    // The runner may answer before runScript returns. answered() ignores any answer that comes
    // once the job is no longer running.
    m_runner.runScript(m_source, [self](const QVariant& value) {
        if (self)
            self->answered(value);
    });
}

void FormScriptJob::answered(const QVariant& value)
{
    if (!isRunning())
        return;
    // Every script ends in a JSON text, so that "no answer" cannot pass for one.
    if (value.typeId() != QMetaType::QString) {
        fail(Exception(kSafecallError));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    const QJsonObject answer = document.object();
    if (!document.isObject() || answer.contains(QLatin1String("error"))) {
        fail(Exception(kSafecallError));
        return;
    }
    if (answer.value(QLatin1String("notElement")).toBool()) {
        fail(Exception(kNotSupportedError));
        return;
    }
    m_answer = answer;
    succeed();
}
