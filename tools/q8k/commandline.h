#pragma once

#include <QStringList>

namespace quadrivo::q8k {

// Runs the command line (program name first): --help and --version, or one command of the table
// with its own arguments and help. Throws UsageError for a wrong command line and HandOver when
// the command needs q8k-full; returns the status otherwise.
int run(const QStringList &arguments);

} // namespace quadrivo::q8k
