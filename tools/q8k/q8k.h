#pragma once

// What every part of q8k shares: the statuses, the two ways a command ends early, and where it
// writes.

#include <QString>
#include <QTextStream>

#include <utility>

namespace quadrivo::q8k {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

inline const QString kProgram = QStringLiteral("q8k");
inline const QString kFullBuild = QStringLiteral("q8k-full");

QTextStream &out();
QTextStream &err();

// A wrong command line: reported on one line, status 2, before anything is read or written.
struct UsageError
{
    explicit UsageError(QString text, QString commandName = {})
        : message(std::move(text))
        , command(std::move(commandName))
    {
    }

    QString message;
    QString command;   // the command it belongs to, when there is one
};

// Thrown by q8k when the command needs q8k-full, before it reads a picture, writes or prints
// anything; main() then runs q8k-full with the same command line.
struct HandOver
{
};

// A layout or file that failed is a PlatformError (pictures/error.h: raise(), check()): reported
// on one line as "q8k: message", status 1; the command goes on with the next layout where it has
// one.
void report(const QString &message);

} // namespace quadrivo::q8k
