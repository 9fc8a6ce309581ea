/*
 * Fills a MainMenuEntries with a five-menu main menu, leaving the creation of each top-level menu
 * to the caller's makeTop, so one routine can serve different owners. The look supplies only what
 * varies: two separator names and the last menu's caption. Nothing is connected to a slot here;
 * callers use the stored actions for that.
 */
#include "windows/mainmenu.h"

#include <QAction>
#include <QMenu>

#include "resources/icons.h"

using quadrivo::MenuIcon;

void buildMainMenu(MainMenuEntries &entries, const MainMenuLook &look, quadrivo::IconSet &icons,
                   const std::function<QMenu *(const QString &caption)> &makeTop)
{
    // makeTop must return a valid menu, since the result is used unchecked. Appending makes
    // MainMenu1 follow creation order, and a second call on the same entries would add five more
    // menus.
    auto topEntry = [&](const QString &caption, int group) {
        QMenu *menu = makeTop(caption);
        menu->menuAction()->setProperty("groupIndex", group);
        entries.MainMenu1.append(menu);
        return menu;
    };
    // The menu owns the action it creates, so the pointers kept in entries are valid only while
    // that menu lives.
    auto entry = [&icons](QMenu *menu, const char *name, const QString &caption, MenuIcon icon) {
        QAction *item = menu->addAction(icons.menu(icon), caption);
        item->setObjectName(QString::fromUtf8(name));
        item->setProperty("imageIndex", int(icon));
        return item;
    };

    QMenu *arquivo = topEntry(QStringLiteral("&Arquivo"), 1);
    entries.FileNewItem = entry(arquivo, "FileNewItem", QStringLiteral("&Novo"), MenuIcon::New);
    entries.FileOpenItem = entry(arquivo, "FileOpenItem", QStringLiteral("&Abrir"), MenuIcon::Open);
    entries.SalvarComo1 = entry(arquivo, "SalvarComo1", QStringLiteral("Salvar &Como..."), MenuIcon::SaveAs);
    // addSeparator returns an action too, which lets it carry an object name.
    arquivo->addSeparator()->setObjectName(look.firstSeparator);
    entries.FileCloseItem = entry(arquivo, "FileCloseItem", QStringLiteral("&Fechar"), MenuIcon::Close);
    arquivo->addSeparator()->setObjectName(look.secondSeparator);
    entries.FileExitItem = entry(arquivo, "FileExitItem", QStringLiteral("Sai&r"), MenuIcon::Exit);

    QMenu *janela = topEntry(QStringLiteral("&Janela"), 2);
    entries.WindowCascadeItem = entry(janela, "WindowCascadeItem", QStringLiteral("&Cascata"), MenuIcon::Cascade);
    entries.WindowMinimizeItem = entry(janela, "WindowMinimizeItem", QStringLiteral("&Minimizar Todas"), MenuIcon::MinimizeAll);

    QMenu *tiles = topEntry(QStringLiteral("&Tiles"), 98);
    entries.Carregarde1 = entry(tiles, "Carregarde1", QStringLiteral("&Carregar de..."), MenuIcon::LoadTileSet);

    // Shares group 99 with the last menu, so groupIndex alone does not identify a menu.
    QMenu *imagem = topEntry(QStringLiteral("&Imagem"), 99);
    entries.ExportarBitmap1 = entry(imagem, "ExportarBitmap1", QStringLiteral("&Exportar Bitmap"), MenuIcon::ExportBitmap);
    entries.DetectarColisoaPartirdePrDefinio1 =
        entry(imagem, "DetectarColisoaPartirdePrDefinio1",
              QString::fromUtf8("&Detectar Colisão a Partir de Pré-Definição"), MenuIcon::DetectCollision);

    QMenu *ajuda = topEntry(look.helpCaption, 99);
    entries.HelpAboutItem = entry(ajuda, "HelpAboutItem", QStringLiteral("&Sobre..."), MenuIcon::About);
}
