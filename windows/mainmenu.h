#pragma once

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace quadrivo {
class IconSet;
}

// The menu that the frame and every layout window share in shape: five top entries (Arquivo,
// Janela, Tiles, Imagem, Ajuda, in groups 1, 2, 98, 99, 99) and eleven entries, each with its
// name, caption and menu icon. What an entry does is up to the window that owns the menu.
struct MainMenuEntries
{
    QList<QMenu *> MainMenu1;
    QAction *FileNewItem = nullptr;
    QAction *FileOpenItem = nullptr;
    QAction *SalvarComo1 = nullptr;
    QAction *FileCloseItem = nullptr;
    QAction *FileExitItem = nullptr;
    QAction *WindowCascadeItem = nullptr;
    QAction *WindowMinimizeItem = nullptr;
    QAction *Carregarde1 = nullptr;
    QAction *ExportarBitmap1 = nullptr;
    QAction *DetectarColisoaPartirdePrDefinio1 = nullptr;
    QAction *HelpAboutItem = nullptr;
};

// How the two menus differ: the frame's Ajuda takes "u" as its key ("&Janela" has "J"), the
// layout window's keeps "A&juda" beside "&Janela" on purpose, and the two separators of Arquivo
// carry their names in opposite order.
struct MainMenuLook
{
    QString helpCaption;
    QString firstSeparator;    // after Salvar Como
    QString secondSeparator;   // after Fechar
};

// Fills `entries` with new menus made by `makeTop(caption)` (parented by the caller), in the
// order above, their icons taken from `icons`.
void buildMainMenu(MainMenuEntries &entries, const MainMenuLook &look, quadrivo::IconSet &icons,
                   const std::function<QMenu *(const QString &caption)> &makeTop);
