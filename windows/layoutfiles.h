#pragma once

#include <QString>

// The dialogs that choose a layout file (Abrir, Salvar Como) share their filter and extension.
inline QString layoutFileFilter() { return QString::fromUtf8("Quadrivo v. 8.0 (*.Q8K)|*.Q8K"); }
inline QString layoutFileExtension() { return QStringLiteral(".Q8K"); }
