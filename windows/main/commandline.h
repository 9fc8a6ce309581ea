#pragma once

// Reads the options of `quadrivo` before any window system is touched, so that --help and
// --version work without a display. Returns -1 when the program is to start (no argument,
// nothing but "--", or Qt's own options, which stay in argv for the application object),
// otherwise the status to exit with: 0 after printing the help or the version, 1 after a
// one-line message on stderr when there is no display to start on, 2 after a one-line message on
// stderr for an unknown option or an argument (the editor opens no file).
int handleCommandLine(int argc, char *argv[]);
