#pragma once

#include <QStringList>

// What the command line asks of the editor that starts.
struct EditorStart
{
    QStringList files;          // absolute, in the order given
    bool newInstance = false;   // --new-instance: an editor of its own, whatever is running
};

// Reads the options of `quadrivo` before any window system is touched, so that --help and
// --version work without a display. Returns -1 when the program is to start (no argument,
// files to open, --new-instance, or Qt's own options, which stay in argv for the application
// object), with `start` filled; otherwise the status to exit with: 0 after printing the help or
// the version, 1 after a one-line message on stderr when there is no display to start on, 2
// after a one-line message on stderr for an unknown option.
int handleCommandLine(int argc, char *argv[], EditorStart &start);
