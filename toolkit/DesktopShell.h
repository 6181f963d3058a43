#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace vexa {

// How a string handed to the desktop is opened: by the desktop's associated
// program, by starting a program with arguments, or not at all.
enum class ShellRoute { None, Desktop, Program };

struct ShellTarget {
    ShellRoute route = ShellRoute::None;
    QUrl url; // Desktop
    QString program; // Program: its full path
    QStringList arguments; // Program
};

// What the classification needs to know of the machine.
struct ShellLookup {
    std::function<bool(const QString& path)> isExistingPath;
    // Full path of an executable named by a command's first word, or empty.
    std::function<QString(const QString& word)> findProgram;
};

ShellLookup systemShellLookup();

// Web, mail, file and ftp addresses and existing local paths go to the
// desktop; a command line whose first word names an executable is split into
// program and arguments, never read by a shell. Nothing else is guessed: a
// bare host name is not a web address.
ShellTarget classifyShellTarget(const QString& address, const ShellLookup& lookup);

// Opens the address without waiting for the program; false when it cannot.
bool openWithDesktop(const QString& address);

// Tests cannot let the desktop open things: while a recorder is set it gets
// every address instead and its answer counts as the desktop's.
using ShellRecorder = std::function<bool(const QString& address)>;
void setShellRecorder(ShellRecorder recorder);

} // namespace vexa
