#pragma once

// The floor of the layout window's benchmarks: the same widget tree in plain Qt. A sub-window of
// 512 by 536 holding twelve 128 px labels that share one pixmap, a " Código " group box with a
// read-only code view of the same font and scroll bars showing the same 24 lines, and a menu of
// five entries and eleven items with icons, made once and shared by every window. No menu bar
// swap, no picture cache, no layout text: what Qt itself costs for such a window.

#include <QAction>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "core/layouttext.h"
#include "resources/icons.h"
#include "windows/windowlook.h"

namespace benchfixture {

// What every plain window shares, made once: the icons, decoded at their first paint.
struct PlainShared
{
    PlainShared()
    {
        for (int i = 0; i < quadrivo::kMenuIconCount; ++i)
            icons.push_back(quadrivo::menuIcon(quadrivo::MenuIcon(i)));
        windowIcon = quadrivo::programIcon();
    }

    std::vector<QIcon> icons;
    QIcon windowIcon;
};

class PlainWindow : public QWidget
{
public:
    // Shows `text` (24 lines or more, '\n' between them) and `pixmap` in every label.
    PlainWindow(const PlainShared &shared, const QPixmap &pixmap, const QString &text)
    {
        setFixedSize(512, 536);
        for (int k = 0; k < quadrivo::kCellCount; ++k) {
            auto *label = new QLabel(this);
            label->setGeometry(k % 4 * 128, k / 4 * 128, 128, 128);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setPixmap(pixmap);
            labels[k] = label;
        }
        auto *box = new QGroupBox(QString::fromUtf8(" Código "), this);
        box->setGeometry(0, 386, 512, 150);
        view = new QPlainTextEdit(box);
        view->setReadOnly(true);
        view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(codeViewFont());
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(2, 0, 2, 2);
        layout->addWidget(view);
        view->setPlainText(text);

        // The program's menu: Arquivo holds five items and two separators, then 2, 1, 2 and 1.
        size_t icon = 0;
        const std::pair<const char *, int> entries[] = {
            {"&Arquivo", 5}, {"&Janela", 2}, {"&Tiles", 1}, {"&Imagem", 2}, {"A&juda", 1}};
        for (const auto &[caption, items] : entries) {
            auto *menu = new QMenu(QString::fromUtf8(caption), this);
            for (int i = 0; i < items; ++i) {
                menu->addAction(shared.icons[icon++ % shared.icons.size()], QStringLiteral("Item"));
                if (items == 5 && (i == 2 || i == 3))
                    menu->addSeparator();
            }
            menus.append(menu);
        }
    }

    // Puts the window in `area` as the program does its layout windows, and shows it.
    QMdiSubWindow *addTo(QMdiArea *area, const PlainShared &shared)
    {
        QMdiSubWindow *sub = area->addSubWindow(
            this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("NONAME1"));
        sub->setWindowIcon(shared.windowIcon);
        sub->adjustSize();
        sub->setFixedSize(sub->sizeHint());
        sub->show();
        return sub;
    }

    // A click as plain Qt would do it: the label's pixmap set, and lines `address` and `number`
    // (0-based) replaced, keeping the view's scroll position.
    void replaceLines(int address, const QString &addressText, int number, const QString &numberText)
    {
        const int vertical = view->verticalScrollBar()->value();
        const int horizontal = view->horizontalScrollBar()->value();
        QTextCursor cursor(view->document());
        cursor.beginEditBlock();
        for (const auto &[line, text] : {std::pair{address, addressText}, std::pair{number, numberText}}) {
            cursor.setPosition(view->document()->findBlockByNumber(line).position());
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(text);
        }
        cursor.endEditBlock();
        view->verticalScrollBar()->setValue(vertical);
        view->horizontalScrollBar()->setValue(horizontal);
    }

    // The same with the whole text set again, as a text view is most often filled.
    void replaceText(const QString &text)
    {
        const int vertical = view->verticalScrollBar()->value();
        const int horizontal = view->horizontalScrollBar()->value();
        view->setPlainText(text);
        view->verticalScrollBar()->setValue(vertical);
        view->horizontalScrollBar()->setValue(horizontal);
    }

    QLabel *labels[quadrivo::kCellCount] = {};
    QPlainTextEdit *view = nullptr;
    QList<QMenu *> menus;
};

// The text a fresh layout window shows for the tile set `folder`.
inline QString freshLayoutDisplayText(const QString &folder)
{
    quadrivo::LayoutText text = quadrivo::LayoutText::placeholder();
    text.makeFresh(folder);
    return text.toDisplayText();
}

} // namespace benchfixture
