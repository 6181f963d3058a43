#pragma once

// How the program was asked to start: a command for scripts and pipes, run
// on a core application without a display, or the window.
class FrontDoor final {
public:
    FrontDoor(int& argc, char** argv);

    // Runs what was asked for to its end; the exit status.
    int run();

private:
    int runCommand();
    int runWindow();

    int& m_argc;
    char** m_argv;
};
