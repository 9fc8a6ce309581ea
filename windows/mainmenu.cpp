#include "windows/mainmenu.h"

#include <QAction>
#include <QMenu>

#include "resources/icons.h"

void buildMainMenu(MainMenuEntries &entries, const MainMenuLook &look,
                   const std::function<QMenu *(const QString &caption)> &makeTop)
{
    auto topEntry = [&](const QString &caption, int group) {
        QMenu *menu = makeTop(caption);
        menu->menuAction()->setProperty("groupIndex", group);
        entries.MainMenu1.append(menu);
        return menu;
    };
    auto entry = [](QMenu *menu, const char *name, const QString &caption, int icon) {
        QAction *item = menu->addAction(quadrivo::menuIcon(icon), caption);
        item->setObjectName(QString::fromUtf8(name));
        item->setProperty("imageIndex", icon);
        return item;
    };

    QMenu *arquivo = topEntry(QStringLiteral("&Arquivo"), 1);
    entries.FileNewItem = entry(arquivo, "FileNewItem", QStringLiteral("&Novo"), 6);
    entries.FileOpenItem = entry(arquivo, "FileOpenItem", QStringLiteral("&Abrir"), 7);
    entries.SalvarComo1 = entry(arquivo, "SalvarComo1", QStringLiteral("Salvar &Como..."), 11);
    arquivo->addSeparator()->setObjectName(look.firstSeparator);
    entries.FileCloseItem = entry(arquivo, "FileCloseItem", QStringLiteral("&Fechar"), 9);
    arquivo->addSeparator()->setObjectName(look.secondSeparator);
    entries.FileExitItem = entry(arquivo, "FileExitItem", QStringLiteral("Sai&r"), 5);

    QMenu *janela = topEntry(QStringLiteral("&Janela"), 2);
    entries.WindowCascadeItem = entry(janela, "WindowCascadeItem", QStringLiteral("&Cascata"), 3);
    entries.WindowMinimizeItem = entry(janela, "WindowMinimizeItem", QStringLiteral("&Minimizar Todas"), 4);

    QMenu *tiles = topEntry(QStringLiteral("&Tiles"), 98);
    entries.Carregarde1 = entry(tiles, "Carregarde1", QStringLiteral("&Carregar de..."), 12);

    QMenu *imagem = topEntry(QStringLiteral("&Imagem"), 99);
    entries.ExportarBitmap1 = entry(imagem, "ExportarBitmap1", QStringLiteral("&Exportar Bitmap"), 13);
    entries.DetectarColisoaPartirdePrDefinio1 =
        entry(imagem, "DetectarColisoaPartirdePrDefinio1",
              QString::fromUtf8("&Detectar Colisão a Partir de Pré-Definição"), 14);

    QMenu *ajuda = topEntry(look.helpCaption, 99);
    entries.HelpAboutItem = entry(ajuda, "HelpAboutItem", QStringLiteral("&Sobre..."), 10);
}
