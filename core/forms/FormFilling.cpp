#include "FormFilling.h"

#include "FormScriptJob.h"
#include "JobWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Text reaches the page only as a JSON value, never as script source.
QString jsonLiteral(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact))
        + QStringLiteral("[0]");
}

// The page's own scripts can shadow form members with fields named "submit"
// or "elements" and can replace prototypes in their world; the isolated world
// and the prototypes' own accessors keep us clear of both. Every script ends
// in a JSON text so that "no answer" cannot be mistaken for an answer.
const char* const kFindForm = R"(
    const getter = (proto, key) => Object.getOwnPropertyDescriptor(proto, key).get;
    const findForm = (index) => {
        if (!Number.isInteger(index) || index < 0)
            return null;
        const forms = getter(Document.prototype, 'forms').call(document);
        return HTMLCollection.prototype.item.call(forms, index);
    };
)";

QJsonObject run(ScriptRunner& page, const QString& body, const QString& description)
{
    FormScriptJob job(page,
        QStringLiteral("(function () { try { %1 %2 } catch (e) { return JSON.stringify({ error: String(e) }); } })()")
            .arg(QLatin1String(kFindForm), body));
    job.setDescription(description);
    vexa::runJob(job);
    return job.answer();
}

} // namespace

std::optional<DocumentForm> vexa::documentForm(ScriptRunner& page, int formIndex)
{
    const QJsonObject result = run(page,
        QStringLiteral(R"(
        const form = findForm(%1);
        if (!form)
            return JSON.stringify({ found: false });
        const attr = (name) => Element.prototype.getAttribute.call(form, name) || '';
        return JSON.stringify({ found: true, id: attr('id'), name: attr('name'),
            action: getter(HTMLFormElement.prototype, 'action').call(form) });
    )")
            .arg(formIndex),
        QStringLiteral("Buscando el formulario de la página..."));
    if (!result.value(QLatin1String("found")).toBool())
        return std::nullopt;
    DocumentForm form;
    form.index = formIndex;
    form.id = result.value(QLatin1String("id")).toString();
    form.name = result.value(QLatin1String("name")).toString();
    form.action = result.value(QLatin1String("action")).toString();
    return form;
}

void vexa::setFormFieldValue(ScriptRunner& page, int formIndex, const QString& fieldName, const QString& value)
{
    // A name held by several fields gives a RadioNodeList, not an element.
    run(page,
        QStringLiteral(R"(
        const form = findForm(%1);
        if (!form)
            return JSON.stringify({ set: false });
        const elements = getter(HTMLFormElement.prototype, 'elements').call(form);
        const field = HTMLFormControlsCollection.prototype.namedItem.call(elements, %2);
        if (field === null)
            return JSON.stringify({ set: false });
        if (!(field instanceof Element))
            return JSON.stringify({ notElement: true });
        const tag = getter(Element.prototype, 'tagName').call(field);
        const setters = { INPUT: HTMLInputElement, SELECT: HTMLSelectElement, TEXTAREA: HTMLTextAreaElement };
        if (!Object.prototype.hasOwnProperty.call(setters, tag) || !(field instanceof setters[tag]))
            return JSON.stringify({ set: false });
        Object.getOwnPropertyDescriptor(setters[tag].prototype, 'value').set.call(field, %3);
        return JSON.stringify({ set: true });
    )")
            .arg(formIndex)
            .arg(jsonLiteral(fieldName), jsonLiteral(value)),
        QStringLiteral("Rellenando el formulario de la página..."));
}

void vexa::submitDocumentForm(ScriptRunner& page, int formIndex)
{
    run(page,
        QStringLiteral(R"(
        const form = findForm(%1);
        if (!form)
            return JSON.stringify({ sent: false });
        HTMLFormElement.prototype.submit.call(form);
        return JSON.stringify({ sent: true });
    )")
            .arg(formIndex),
        QStringLiteral("Enviando el formulario de la página..."));
}
