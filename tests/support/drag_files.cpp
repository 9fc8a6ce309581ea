// drag_files FILE...: the far end of a drag from a file manager, for the on-screen tests. A small
// window at the screen's top-left corner that, when the mouse is pressed in it, drags the files
// as local file URLs (text/uri-list, over XDND on X11) and, once the drag has ended, prints what
// the window it was dropped on did with it ("copy", "move", "link", or "ignore" when it was
// refused). It ends two seconds later: until then it still hands the dragged data to the drop
// target, which on X11 asks for it only once the drop has been announced.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls)
        : mUrls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(100, 100);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *data = new QMimeData;
        data->setUrls(mUrls);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        const char *name = done == Qt::CopyAction ? "copy"
                           : done == Qt::MoveAction ? "move"
                           : done == Qt::LinkAction ? "link"
                                                    : "ignore";
        std::printf("%s\n", name);
        std::fflush(stdout);
        QTimer::singleShot(2000, qApp, &QCoreApplication::quit);
    }

private:
    QList<QUrl> mUrls;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString &file : QCoreApplication::arguments().mid(1))
        urls.append(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    DragSource source(urls);
    source.move(0, 0);
    source.show();
    return app.exec();
}
