#pragma once

#include <QString>
#include <optional>

class ScriptRunner;

// What is known of a form found by GetDocumentForm.
struct DocumentForm {
    int index = -1;
    QString id;
    QString name;
    QString action;
};

// Reading, filling and sending a form of the page a ScriptRunner holds: each
// call one script, run as a FormScriptJob and waited for with vexa::runJob,
// that looks the form up anew. Values reach the page only as JSON values,
// never as script source.

namespace vexa {

// Form number formIndex of the document (zero-based, document order).
std::optional<DocumentForm> documentForm(ScriptRunner& page, int formIndex);

// Sets the value of the form's field of that name when it is an INPUT, SELECT
// or TEXTAREA; any other field, a missing field and a missing form are left
// alone. A name shared by several fields throws "Interface not supported".
void setFormFieldValue(ScriptRunner& page, int formIndex, const QString& fieldName, const QString& value);

// Sends the form as the page defines it; nothing when there is no such form.
void submitDocumentForm(ScriptRunner& page, int formIndex);

} // namespace vexa
