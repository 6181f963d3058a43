#pragma once

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace vexa {

// "Tavolin Vexa: Herramientas para idiomas": caption of every box we show.
QString applicationTitle();

// The default error box's text: a full stop is added unless the message
// already ends in "." or a character of lower code.
QString errorBoxText(const QString& message);

enum class MessageKind { Plain, Error };

// A plain modal box: the text, one OK button, no icon.
void showMessage(const QString& text);

// The application's default error box: error icon, the text of errorBoxText.
void showErrorBox(const QString& message);

// The box that showMessage or showErrorBox runs, built but not shown.
QMessageBox* createMessageBox(MessageKind kind, const QString& text, QWidget* parent);

// Modal boxes cannot be clicked away by a test: while a recorder is set,
// boxes are handed to it instead of being shown.
using MessageRecorder = std::function<void(MessageKind kind, const QString& text)>;
void setMessageRecorder(MessageRecorder recorder);

} // namespace vexa
