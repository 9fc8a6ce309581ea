#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace testsupport {

// What a test saw of a message box before the watcher closed it.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QStringList buttons;       // button texts, in order
    QString dialogTitle;       // for file dialogs: the window title
};

// Watches, from a timer that keeps running inside nested modal loops, for the modal widget of the
// moment and answers it, so tests drive the real boxes and file dialogs:
//  - a QMessageBox is recorded in boxes() and closed with its first button (as a user's OK);
//  - a QFileDialog takes the next planned answer: a name typed into its file name edit and
//    accepted, or a cancel. The dialog's directory, selected name filter and typed name at the
//    moment it was seen are kept in fileDialogs().
// A dialog with no planned answer is cancelled and recorded as unplanned. A box or dialog that is
// still open half a second after its answer (a typed folder name only opens the folder) is seen
// and answered again, so a test never hangs on it.
class ModalWatcher : public QObject
{
    Q_OBJECT

public:
    struct SeenFileDialog
    {
        QString title;
        QString directory;         // the folder the dialog showed
        QString prefilledName;     // the file name edit's text when shown
        QStringList nameFilters;
        QString defaultSuffix;
        bool planned = true;
    };

    explicit ModalWatcher(QObject *parent = nullptr);
    ~ModalWatcher() override;

    // Plan the answer to the next file dialog: type `name` (a bare name or a full path) and accept.
    void planFileName(const QString &name);
    // Plan a cancel of the next file dialog.
    void planCancel();

    const QList<SeenBox> &boxes() const { return mBoxes; }
    const QList<SeenFileDialog> &fileDialogs() const { return mFileDialogs; }
    void clear();

private:
    void poll();
    void answering(QDialog *dialog);

    QTimer mTimer;
    QList<std::optional<QString>> mPlans;   // nullopt = cancel
    QList<SeenBox> mBoxes;
    QList<SeenFileDialog> mFileDialogs;
    QPointer<QWidget> mHandled;            // the modal widget answered and not yet closed
    int mPollsSinceAnswer = 0;
};

} // namespace testsupport
