/*
 * Supplies Portuguese wording for system errors, the program's own reasons and the names of
 * controls. The lookup functions ask Qt's translation system for an English text under a context;
 * PortugueseTexts::translate() answers such requests from the two tables below once it is
 * installed as a translator. The English text is the key that joins both sides, so it must match
 * exactly. Without a matching translator the own texts appear in English and system errors fall
 * back to Qt's wording.
 */
#include "core/reasons.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace quadrivo {

namespace {

// Keeps the system errors apart from the other contexts: translate() picks the table to search by
// this name.
inline constexpr const char kSystemReasonContext[] = "quadrivo::SystemReason";

// The error codes a read or write of a file meets whose text Qt does not translate: the C
// library's English text (the source text the translators are asked for) and its Portuguese.
struct SystemReason
{
    int code;
    const char *english;
    const char *portuguese;
};
// Each code and each English text should stand here once, since both searches stop at the first
// match. A code without a row gets its text from qt_error_string().
constexpr SystemReason kSystemReasons[] = {
    {EPERM, "Operation not permitted", "Operação não permitida"},
    {EINTR, "Interrupted system call", "Chamada de sistema interrompida"},
    {EIO, "Input/output error", "Erro de entrada/saída"},
    {ENXIO, "No such device or address", "Dispositivo ou endereço inexistente"},
    {EBADF, "Bad file descriptor", "Descritor de arquivo inválido"},
    {EAGAIN, "Resource temporarily unavailable", "Recurso temporariamente indisponível"},
    {ENOMEM, "Cannot allocate memory", "Não foi possível alocar memória"},
    {EBUSY, "Device or resource busy", "Dispositivo ou recurso ocupado"},
    {EEXIST, "File exists", "O arquivo já existe"},
    {EXDEV, "Invalid cross-device link", "Link inválido entre dispositivos"},
    {ENODEV, "No such device", "Dispositivo inexistente"},
    {ENOTDIR, "Not a directory", "Não é uma pasta"},
    {EISDIR, "Is a directory", "É uma pasta"},
    {EINVAL, "Invalid argument", "Argumento inválido"},
    {ENFILE, "Too many open files in system", "Arquivos abertos demais no sistema"},
    {ETXTBSY, "Text file busy", "Arquivo de texto ocupado"},
    {EFBIG, "File too large", "Arquivo grande demais"},
    {EROFS, "Read-only file system", "Sistema de arquivos somente para leitura"},
    {EMLINK, "Too many links", "Links demais"},
    {ENAMETOOLONG, "File name too long", "Nome de arquivo longo demais"},
    {ELOOP, "Too many levels of symbolic links", "Níveis demais de links simbólicos"},
    {EOVERFLOW, "Value too large for defined data type", "Valor grande demais para o tipo de dado"},
    {EDQUOT, "Disk quota exceeded", "Cota de disco excedida"},
    {ESTALE, "Stale file handle", "Identificador de arquivo obsoleto"},
};

// The program's own texts in Portuguese, by context and English source text.
struct Translation
{
    const char *context;
    const char *english;
    const char *portuguese;
};
// The English side has to repeat the text the callers pass, character for character, or the lookup
// misses and the English is shown. Place markers such as %1 must stay in the Portuguese, because
// they are filled in after the translation.
constexpr Translation kPortuguese[] = {
    {kReasonContext, "Not a regular file (a named pipe)", "Não é um arquivo comum (é um pipe nomeado)"},
    {kReasonContext, "Not a regular file (a device)", "Não é um arquivo comum (é um dispositivo)"},
    {kReasonContext, "Not a regular file (a socket)", "Não é um arquivo comum (é um socket)"},
    {kReasonContext, "Not a regular file", "Não é um arquivo comum"},
    {kReasonContext, "The file name holds a NUL byte", "O nome do arquivo contém um byte NUL"},
    {kReasonContext, "The name is that of a picture of a tile set", "O nome é o de uma figura de um conjunto de tiles"},
    {kReasonContext,
     "%1 (the file was being written in place, as it has other hard links or its folder takes no "
     "new file, and may now be incomplete)",
     "%1 (o arquivo estava sendo escrito no lugar, por ter outros links físicos ou porque a pasta "
     "não aceita arquivo novo, e pode ter ficado incompleto)"},
    {kControlNameContext, "Tile %1", "Tile %1"},
    {kControlNameContext, "Cell %1, tile %2", "Célula %1, tile %2"},
    {kControlNameContext, "Tile palette", "Paleta de tiles"},
    {kControlNameContext, "Palette page", "Página da paleta"},
    {kControlNameContext, "Selected tile and active tile set", "Tile selecionado e conjunto ativo"},
    {kControlNameContext, "Selected tile: %1", "Tile Selecionado: %1"},
    {kControlNameContext, "Active tile set: %1", "Conjunto Ativo: %1"},
    // The type of a folder in the file dialogs' list: Qt's translation has it only for the
    // dialog's own context ("Pasta"), not for the icon provider the list asks.
    {"QAbstractFileIconProvider", "Folder", "Pasta"},
};

} // namespace

QString ownReason(const char *english)
{
    // The lookup is made on each call, so the result follows the translators installed at that
    // moment; a text fetched earlier does not change by itself.
    return QCoreApplication::translate(kReasonContext, english);
}

QString controlName(const char *english)
{
    return QCoreApplication::translate(kControlNameContext, english);
}

QString systemReason(int code)
{
    for (const SystemReason &reason : kSystemReasons) {
        if (reason.code != code)
            continue;
        // translate() hands the source text back when no translator knows it.
        const QString translated = QCoreApplication::translate(kSystemReasonContext, reason.english);
        // A text that differs from the English one means that a translator knew it. For EIO this
        // returns "Erro de entrada/saída" when PortugueseTexts answers, while an unchanged
        // "Input/output error" leads on to the fallback.
        if (translated != QLatin1String(reason.english))
            return translated;
        break;
    }
    // Reached for codes outside the table and for listed codes that no translator knows. Qt's
    // function gives its own translated text for the codes it covers and the C library's text for
    // the others.
    return qt_error_string(code);
}

// The disambiguation and the plural count are left unnamed because the tables have one text per
// context and source, whatever these hold.
QString PortugueseTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || !sourceText)
        return QString();
    if (std::strcmp(context, kSystemReasonContext) == 0) {
        for (const SystemReason &reason : kSystemReasons)
            if (std::strcmp(reason.english, sourceText) == 0)
                return QString::fromUtf8(reason.portuguese);
        // A null string tells Qt that this translator has no answer, so it asks the next one and
        // in the end returns the source text. The second table holds no rows for this context, so
        // searching it would be of no use.
        return QString();
    }
    // Both context and text must match, so the same English words may have different translations
    // in different contexts.
    for (const Translation &t : kPortuguese)
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.english, sourceText) == 0)
            return QString::fromUtf8(t.portuguese);
    return QString();
}

} // namespace quadrivo
