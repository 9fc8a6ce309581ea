#pragma once

#include <QString>
#include <QTranslator>

namespace quadrivo {

// The reasons a failed file operation gives after its path ("Cannot open file "…". <reason>").
// Two kinds come together in one message: the system's, by error code, and the program's own
// (a named pipe, a NUL byte in a name). Both are written in English here and go through the
// application's translators, so that a program with PortugueseTexts installed (the editor) says
// all of them in Portuguese and one without (q8k) keeps the English texts it documents.

// The program's own reasons: their context for the translators.
inline constexpr const char kReasonContext[] = "quadrivo::Reason";
// A reason of the program's own, translated: `english` is one of the texts of kReasonContext.
QString ownReason(const char *english);

// The system's reason for an error code. Qt's own translation covers only a few codes (no such
// file, permission denied, no space left, too many open files); every other code gets the C
// library's text in the process's language, which is English in the C locale the program runs
// in. So the codes a file operation meets are also translated here, by code; a code that no
// installed translator knows gets Qt's text, as before.
QString systemReason(int code);

// The names assistive tools read for the program's controls (a slot's tile, a cell and its tile,
// what a tool bar or a label holds): their context for the translators. Written in English here,
// said in the program's language by its translator.
inline constexpr const char kControlNameContext[] = "quadrivo::ControlName";
// A control's name, translated: `english` is one of the texts of kControlNameContext.
QString controlName(const char *english);

// The program's Portuguese: its own reasons, the names of its controls, the system's reasons
// that Qt leaves untranslated, and the few texts of Qt's file dialogs that Qt's Brazilian
// Portuguese translation lacks.
// Installed by the editor beside Qt's own translation; answers nothing else.
class PortugueseTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace quadrivo
