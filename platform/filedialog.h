#pragma once

#include <QString>

class QWidget;

namespace quadrivo {

// An open or save dialog that keeps what the program's dialogs keep between uses: the filter in
// the "Description|*.A; *.B" form, the default extension (".Q8K"), the starting folder and the
// name chosen last, offered pre-filled the next time. The chosen name need not exist, saving over
// a file asks nothing, and after a choice the process's current folder is the file's folder.
class FileDialog
{
public:
    enum Kind { Open, Save };

    FileDialog(Kind kind, QString filter, QString defaultExt);

    const QString &filter() const { return mFilter; }

    const QString &initialDir() const { return mInitialDir; }
    void setInitialDir(const QString &dir) { mInitialDir = dir; }

    // The full path chosen last (empty until the first choice).
    const QString &fileName() const { return mFileName; }
    void setFileName(const QString &path) { mFileName = path; }

    // Shows the dialog modally, owned by `owner`'s top-level window (see boxes.h). True when the
    // user chose a name; fileName() then holds its absolute path, with the default extension
    // added when the typed name had none.
    bool execute(QWidget *owner);
    // What a choice of `path` in the dialog leaves: fileName() its absolute path, and the
    // process's current folder its folder. For a file handed to the program without the dialog.
    void choose(const QString &path);

    // The Qt name filter for the dialog's combo: the description as written, and the patterns
    // after the "|" made usable by Qt.
    static QString qtNameFilter(const QString &filter);
    static QStringList patterns(const QString &filter);

private:
    Kind mKind;
    QString mFilter;
    QString mDefaultExt;
    QString mInitialDir;
    QString mFileName;
};

} // namespace quadrivo
