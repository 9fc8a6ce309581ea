#include "support/modalwatcher.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace testsupport {

ModalWatcher::ModalWatcher(QObject *parent)
    : QObject(parent)
{
    mTimer.setInterval(20);
    connect(&mTimer, &QTimer::timeout, this, &ModalWatcher::poll);
    mTimer.start();
}

ModalWatcher::~ModalWatcher() = default;

void ModalWatcher::planFileName(const QString &name)
{
    mPlans.append(name);
}

void ModalWatcher::planCancel()
{
    mPlans.append(std::nullopt);
}

void ModalWatcher::clear()
{
    mPlans.clear();
    mBoxes.clear();
    mFileDialogs.clear();
}

void ModalWatcher::answering(QDialog *dialog)
{
    mHandled = dialog;
    // A dialog object shown again later is a new question.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (mHandled == dialog)
            mHandled = nullptr;
    }, Qt::SingleShotConnection);
}

void ModalWatcher::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // An answered dialog stays the modal widget until its queued answer runs.
    constexpr int pollsToClose = 25;
    if (modal == mHandled && ++mPollsSinceAnswer < pollsToClose)
        return;
    mPollsSinceAnswer = 0;

    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        SeenBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons)
            seen.buttons.append(button->text());
        mBoxes.append(seen);
        answering(box);
        if (!buttons.isEmpty())
            QMetaObject::invokeMethod(buttons.first(), "click", Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        return;
    }

    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        SeenFileDialog seen;
        seen.title = dialog->windowTitle();
        seen.directory = dialog->directory().absolutePath();
        seen.prefilledName = edit ? edit->text() : QString();
        seen.nameFilters = dialog->nameFilters();
        seen.defaultSuffix = dialog->defaultSuffix();
        seen.planned = !mPlans.isEmpty();
        const std::optional<QString> plan = mPlans.isEmpty() ? std::nullopt : mPlans.takeFirst();
        mFileDialogs.append(seen);
        answering(dialog);
        if (plan && edit) {
            // Typed into the focused edit, as a user would: the dialog treats text set into an
            // edit without focus as coming from its own list selection.
            edit->setFocus(Qt::OtherFocusReason);
            // A user's typing drops the pre-filled name's selection from the list, but only
            // while the edit really has the focus, which an inactive window does not give it;
            // a selection left behind would be chosen instead of the typed name.
            if (auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView")))
                view->clearSelection();
            edit->setText(*plan);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
    }
}

} // namespace testsupport
