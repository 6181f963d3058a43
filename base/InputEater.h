#pragma once

#include <QObject>
#include <functional>

class QEvent;

// While it lives, input, and the shortcuts that input would set off, reaches
// only the receivers that `allowed` accepts: none without it.
class InputEater final : public QObject {
public:
    using Allowed = std::function<bool(QObject* receiver)>;

    explicit InputEater(Allowed allowed = {});
    ~InputEater() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Allowed m_allowed;
};
