#pragma once

#include "ScriptRunner.h"
#include "func_for_html.h"

#include <QString>
#include <optional>

class QWidget;

// What the window needs of an embedded web browser: it navigates, tells
// whether it holds a document and why its last load failed, and runs the
// scripts that fill and send a form of that document. The browser module
// makes them; the widget belongs to the parent it was made for.
class WebBrowser : public ScriptRunner {
public:
    ~WebBrowser() override = default;

    virtual QWidget* widget() = 0;

    // Starts loading the address as it is; throws Exception when it is no
    // absolute address.
    virtual void navigate(const QString& address) = 0;
    virtual bool isNavigated() const = 0;
    // True once the last navigation has finished, whatever its outcome.
    virtual bool hasDocument() const = 0;
    // Why the last finished load failed, in Spanish; empty after a success.
    virtual QString loadFailure() const = 0;
    // The address of the first navigation.
    virtual QString firstAddress() const = 0;

    // The document's forms, as GetDocumentForm, SetFormFieldValue and
    // SubmitDocumentForm see them; a call without answer throws Exception.
    // Each is a job of the program that has the browser run its script: the
    // module holds a copy of its own of the job code, whose waits would not
    // reach the window's progress dialog.
    std::optional<DocumentForm> documentForm(int formIndex);
    void setFormFieldValue(int formIndex, const QString& fieldName, const QString& value);
    void submitDocumentForm(int formIndex);
};
