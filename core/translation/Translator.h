#pragma once

#include "Job.h"

#include <QString>
#include <memory>

// A translation as a job: the translated text once it has succeeded, and the
// language it went through when no direct translator exists.
class TranslationJob : public Job {
    Q_OBJECT
public:
    using Job::Job;

    const QString& result() const { return m_result; }
    // Our code of the language the text went through ("es"); empty when direct.
    const QString& pivot() const { return m_pivot; }

protected:
    void setResult(const QString& text) { m_result = text; }
    void setPivot(const QString& code) { m_pivot = code; }

private:
    QString m_result;
    QString m_pivot;
};

// One way of translating: Apertium on this machine, an Apertium server, the
// web translator. It says whether it serves a pair of our codes and makes
// the job that translates; adding an engine is adding one of these.
class Translator {
public:
    enum class Serves { Yes, No, Unknown };

    virtual ~Translator() = default;

    // As the status label and the progress dialog name it ("Apertium").
    virtual QString name() const = 0;
    // Unknown where only a request can tell (a server not yet asked).
    virtual Serves serves(const QString& from, const QString& to) = 0;
    // The job that translates `text`, not started, within `limits`. Throws
    // Exception when the translator cannot even begin (nothing installed, no
    // address to reach).
    virtual std::unique_ptr<TranslationJob> translate(
        const QString& from, const QString& to, const QString& text, const RequestLimits& limits)
        = 0;
};
