#pragma once

#include <QString>

namespace testsupport {

// The tile set dialog's filter as the user sees it written, for the tests that check the dialog.
inline QString expectedTileSetFilter()
{
    return QString::fromUtf8(
        "Sistema de Validação (*.QKS; *.Q8S; *.Q7S; *.Q6S; *.Q5S; *.Q4S; *.Q3S; *.Q2S; *.Q1S)"
        "|*.QKS; *.Q8S; *.Q7S; *.Q6S; *.Q5S; *.Q4S; *.Q3S; *.Q2S; *.Q1S");
}

} // namespace testsupport
