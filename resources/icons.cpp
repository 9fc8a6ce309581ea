#include "resources/icons.h"

#include <QIconEngine>
#include <QImageReader>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

namespace quadrivo {

namespace {

// The icons are PNG files of the program's resources. QIcon::addFile would probe each file
// through QImageReader with format detection on, which loads every image format plugin of the
// system (and their libraries) at the first icon; here each file is read as PNG, Qt's built-in
// format, and only once a pixmap is first asked for. Disabled and selected looks come from the
// pixmap engine Qt would use for the same files.
class ResourcePngIconEngine : public QIconEngine
{
public:
    struct File
    {
        QString path;
        QSize size;
    };

    explicit ResourcePngIconEngine(QList<File> files) : mFiles(std::move(files)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().pixmap(size, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        for (const File &file : mFiles)
            if (file.size.isValid())
                sizes.append(file.size);
        return sizes.size() == mFiles.size() ? sizes : loaded().availableSizes(mode, state);
    }

    QIconEngine *clone() const override { return new ResourcePngIconEngine(*this); }
    QString key() const override { return QStringLiteral("ResourcePngIconEngine"); }
    bool isNull() override { return mFiles.isEmpty(); }

private:
    const QIcon &loaded()
    {
        if (!mRead) {
            mRead = true;
            for (const File &file : mFiles) {
                QImageReader reader(file.path, "png");
                reader.setAutoDetectImageFormat(false);
                const QImage image = reader.read();
                if (!image.isNull())
                    mIcon.addPixmap(QPixmap::fromImage(image));
            }
        }
        return mIcon;
    }

    QList<File> mFiles;
    bool mRead = false;
    QIcon mIcon;
};

} // namespace

QIcon resourcePngIcon(const QStringList &paths, const QList<QSize> &sizes)
{
    QList<ResourcePngIconEngine::File> files;
    for (qsizetype i = 0; i < paths.size(); ++i)
        files.append({paths[i], i < sizes.size() ? sizes[i] : QSize()});
    return QIcon(new ResourcePngIconEngine(files));
}

QIcon menuIcon(MenuIcon icon)
{
    const int index = int(icon);
    if (index < 0 || index >= kMenuIconCount)
        return QIcon();
    return resourcePngIcon({QStringLiteral(":/icons/%1.png").arg(index)}, {QSize(16, 16)});
}

QIcon programIcon()
{
    return resourcePngIcon({QStringLiteral(":/icons/program16.png"), QStringLiteral(":/icons/program32.png")},
                           {QSize(16, 16), QSize(32, 32)});
}

QIcon IconSet::menu(MenuIcon icon)
{
    const int index = int(icon);
    if (index < 0 || index >= kMenuIconCount)
        return QIcon();
    QIcon &made = mMenu[size_t(index)];
    if (made.isNull())
        made = menuIcon(icon);
    return made;
}

QIcon IconSet::program()
{
    if (mProgram.isNull())
        mProgram = programIcon();
    return mProgram;
}

} // namespace quadrivo
