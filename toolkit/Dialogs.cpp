#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace vexa {

namespace {
    MessageRecorder& recorder()
    {
        static MessageRecorder r;
        return r;
    }

    void showBox(QMessageBox::Icon icon, const QString& text)
    {
        QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

QString applicationTitle()
{
    return QStringLiteral("Tavolin Vexa: Herramientas para idiomas");
}

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showMessage(const QString& text)
{
    if (recorder()) {
        recorder()(MessageKind::Plain, text);
        return;
    }
    showBox(QMessageBox::NoIcon, text);
}

void showErrorBox(const QString& message)
{
    const QString text = errorBoxText(message);
    if (recorder()) {
        recorder()(MessageKind::Error, text);
        return;
    }
    showBox(QMessageBox::Critical, text);
}

void setMessageRecorder(MessageRecorder r)
{
    recorder() = std::move(r);
}

} // namespace vexa
