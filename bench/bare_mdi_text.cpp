// A second launch floor: the bare MDI window with what makes Qt start its font set-up, a menu bar
// of five captions, a tool bar label and a status bar. The program's first screen draws text, a
// window without any never loads fontconfig; bench_launch.sh times both.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare MDI with text"));
    window.setCentralWidget(new QMdiArea);
    for (const char *caption : {"&Arquivo", "&Janela", "&Tiles", "&Imagem", "Aj&uda"})
        window.menuBar()->addMenu(QString::fromUtf8(caption));
    QToolBar *bar = window.addToolBar(QStringLiteral("ToolBar"));
    bar->addWidget(new QLabel(QStringLiteral("Tile Selecionado: 0  Conjunto Ativo: <Nenhum>")));
    window.statusBar();
    window.resize(720, 520);
    window.show();
    return app.exec();
}
