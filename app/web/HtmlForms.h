#pragma once

#include "func_for_html.h"

#include <QString>
#include <optional>

class QWebEnginePage;

// Filling and sending a form of the page held by an embedded browser, as
// vexa::documentForm, vexa::setFormFieldValue and vexa::submitDocumentForm do
// for the page: each call looks the form up anew and waits for the page's
// answer; a call that gets no answer (the page died or hung) throws Exception.

// Form number formIndex of the document (zero-based, document order).
std::optional<DocumentForm> GetDocumentForm(int formIndex, QWebEnginePage* document);

// Sets the value of the form's field of that name when it is an INPUT, SELECT
// or TEXTAREA; any other field, a missing field and a missing form are left
// alone. A name shared by several fields throws "Interface not supported".
void SetFormFieldValue(QWebEnginePage* document, int formIndex, const QString& fieldName, const QString& value);

// Sends the form as the page defines it; nothing when there is no such form.
void SubmitDocumentForm(QWebEnginePage* document, int formIndex);
