// q8k draws no thumbnail of its own: the command is handed to q8k-full (commandline.cpp) before
// it reads anything, and q8k needs no GUI application.

#include "tools/q8k/thumbnail.h"

#include <QCoreApplication>

#include "tools/q8k/q8k.h"

namespace quadrivo::q8k {

std::unique_ptr<QCoreApplication> newApplication(int &argc, char **argv, const QString &)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

QByteArray thumbnailPng(const QString &, LayoutText, int)
{
    throw HandOver{};
}

} // namespace quadrivo::q8k
