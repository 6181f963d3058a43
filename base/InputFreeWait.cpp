#include "InputFreeWait.h"

#include "InputEater.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace vexa {

void waitWithoutInput(QEventLoop& loop)
{
    const InputEater eater;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Input held back during the wait arrives with the next pass.
    QCoreApplication::processEvents();
}

} // namespace vexa
