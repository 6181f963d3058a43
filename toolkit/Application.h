#pragma once

#include <QApplication>

namespace vexa {

// The application object. notify() is only the last net under the guards of
// the handlers: an error that escapes one still reaches the error box.
class Application final : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vexa
