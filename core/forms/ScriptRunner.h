#pragma once

#include <QString>
#include <QVariant>
#include <functional>

// What runs a script in a web page for the program: the browser module, the
// one part that knows the browser engine.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;

    // Runs `source` in a world apart from the page's own scripts and calls
    // `answer` exactly once: with the script's value, or with an invalid
    // value when the page goes or its renderer dies first. It may be called
    // before runScript returns.
    virtual void runScript(const QString& source, std::function<void(const QVariant&)> answer) = 0;
};
