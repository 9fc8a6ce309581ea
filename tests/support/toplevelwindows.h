#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace testsupport {

// The top-level windows (shown or hidden) that exist when remember() is called, so that a
// test's cleanup() can name the ones it left behind:
//     QTRY_VERIFY2(mWindows.leaked().isEmpty(), qPrintable(mWindows.leaked().join(", ")));
class TopLevelWindows
{
public:
    void remember()
    {
        mBefore.clear();
        for (QWidget *window : QApplication::topLevelWidgets())
            mBefore.insert(window);
    }

    // The windows made since remember() that still exist once pending deletions have run, as
    // "Class objectName".
    QStringList leaked() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (!mBefore.contains(window))
                names.append(QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ')
                             + window->objectName());
        return names;
    }

private:
    QSet<QWidget *> mBefore;
};

} // namespace testsupport
