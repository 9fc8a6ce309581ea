// The launch floor: a bare Qt main window with an MDI area, nothing else. bench_launch.sh times
// it beside the program from exec to its window being mapped.

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare MDI"));
    window.setCentralWidget(new QMdiArea);
    window.resize(720, 520);
    window.show();
    return app.exec();
}
