#include "platform/filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <utility>

#include "platform/placement.h"

namespace quadrivo {

namespace {

// Qt's file list writes the modification dates in the system's locale, which is the C locale
// the program runs in ("19 Dec 2026"); this column writes them in the program's default locale,
// as the rest of the dialog speaks its language.
class ModifiedDateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto *files = qobject_cast<const QFileSystemModel *>(index.model()))
            option->text = QLocale().toString(files->lastModified(index), QLocale::ShortFormat);
    }
};

// The column of the dates in the list of QFileSystemModel and of the dialog's detail view.
constexpr int kModifiedColumn = 3;

} // namespace

FileDialog::FileDialog(Kind kind, QString filter, QString defaultExt)
    : mKind(kind)
    , mFilter(std::move(filter))
    , mDefaultExt(std::move(defaultExt))
{
}

QString FileDialog::qtNameFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    return bar < 0 ? filter : filter.left(bar);
}

QStringList FileDialog::patterns(const QString &filter)
{
    QStringList result;
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return result;
    const QStringList parts = filter.mid(bar + 1).split(u';');
    for (const QString &part : parts) {
        const QString pattern = part.trimmed();
        if (!pattern.isEmpty())
            result.append(pattern);
    }
    return result;
}

bool FileDialog::execute(QWidget *owner)
{
    QFileDialog dialog(ownerWindow(owner), boxWindowFlags());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (mKind == Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    }

    QString suffix = mDefaultExt;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);

    if (!mInitialDir.isEmpty())
        dialog.setDirectory(mInitialDir);

    // The combo shows the description as written. Qt would take the patterns from the part in
    // parentheses split on spaces only, so "*.QKS;" would match nothing: the file list gets the
    // patterns after the "|" instead. This must follow setNameFilters(), which sets the list's
    // filters from the description, and come before the name is pre-filled, because in a save
    // dialog applying a filter rewrites the extension of the name in the edit.
    const QString description = qtNameFilter(mFilter);
    if (!description.isEmpty())
        dialog.setNameFilters(QStringList{description});
    auto *model = dialog.findChild<QFileSystemModel *>(QString(), Qt::FindDirectChildrenOnly);
    const QStringList wanted = patterns(mFilter);
    if (model && !wanted.isEmpty())
        model->setNameFilters(wanted);

    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView")))
        details->setItemDelegateForColumn(kModifiedColumn, new ModifiedDateDelegate(details));

    if (!mFileName.isEmpty())
        dialog.selectFile(mFileName);

    // Qt decides whether a typed name is a folder to open (rather than a file name to complete
    // with the default extension) relative to the process's current folder, not the dialog's:
    // the two are kept the same while the dialog runs.
    const QString startFolder = QDir::currentPath();
    if (model) {
        QObject::connect(model, &QFileSystemModel::rootPathChanged, &dialog,
                         [](const QString &path) { QDir::setCurrent(path); });
    }
    QDir::setCurrent(dialog.directory().absolutePath());

    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QStringList chosen = accepted ? dialog.selectedFiles() : QStringList();
    if (chosen.isEmpty()) {
        QDir::setCurrent(startFolder);
        return false;
    }

    choose(chosen.first());
    return true;
}

void FileDialog::choose(const QString &path)
{
    const QFileInfo file(path);
    mFileName = file.absoluteFilePath();
    QDir::setCurrent(file.absolutePath());
}

} // namespace quadrivo
