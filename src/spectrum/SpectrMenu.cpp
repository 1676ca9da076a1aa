// The scope's popup menu: its tree of items, the one click handler that tells them apart by
// their tags, the colour choice, and the search for an item by its component name.

#include "SpectrScopes02.h"

#include "Dialogs.h"

#include <QAction>
#include <QMenu>

#include <exception>

namespace {

// The tags of the items that do something; MenuClick tells the items apart by them.
enum TMenuTag : int {
    TagNone = 0, // submenus and separators
    TagMode = 100,
    TagLoadSpectrum = 200,
    TagSaveSpectrum = 300,
    TagExportToExcel = 301,
    TagBackColor = 400,
    TagAmpColor = 401,
    TagPhsColor = 402,
    TagBlackWhite = 403,
    TagSaveImage = 404,
};

enum class TItemKind { Submenu, Item, Switch, Separator };

struct TMenuItemDef {
    int Level; // 1: in the menu itself; 2: in the submenu above
    TItemKind Kind;
    const char* Caption;
    const char* Name;
    TMenuTag Tag;
};

// The tree, top to bottom. The three separators of the menu itself share one name.
constexpr TMenuItemDef MenuItems[] = {
    {1, TItemKind::Submenu, "Режимы и управление", "mCTRL", TagNone},
    {2, TItemKind::Switch, "Режим \"Фазовый спектр\"", "mMode", TagMode},
    {1, TItemKind::Separator, "", "SEP", TagNone},
    {1, TItemKind::Submenu, "Загрузить ...", "mLoad", TagNone},
    {2, TItemKind::Item, "Загрузить спектр из файла", "mLoadSpectrFromFile", TagLoadSpectrum},
    {1, TItemKind::Separator, "", "SEP", TagNone},
    {1, TItemKind::Submenu, "Сохранить ...", "mSave", TagNone},
    {2, TItemKind::Item, "Сохранить спектр как ...", "mSaveToFileAS", TagSaveSpectrum},
    {2, TItemKind::Item, "Экспорт спектра в Excel", "mExcel", TagExportToExcel},
    {1, TItemKind::Separator, "", "SEP", TagNone},
    {1, TItemKind::Submenu, "Вид", "mView", TagNone},
    {2, TItemKind::Item, "Выбрать цвет фона", "mBgColor", TagBackColor},
    {2, TItemKind::Item, "Выбрать цвет линий амплитуды", "mAmpColor", TagAmpColor},
    {2, TItemKind::Item, "Выбрать цвет линий фазы", "mPhsColor", TagPhsColor},
    {2, TItemKind::Switch, "Черно-белая цветовая схема", "mBW_Theme", TagBlackWhite},
    {2, TItemKind::Separator, "", "mSeparator4", TagNone},
    {2, TItemKind::Item, "Сохранить в графический файл как ...", "mSaveImgToFile", TagSaveImage},
};

} // namespace

void TSpectrScope::BuildMenu() {
    Menu = std::make_unique<QMenu>(Image.data());
    Menu->setObjectName(QStringLiteral("Menu"));
    QMenu* submenu = nullptr; // where the level-2 items go
    for (const TMenuItemDef& def : MenuItems) {
        QMenu* const owner = def.Level == 1 ? Menu.get() : submenu;
        const QString name = QString::fromLatin1(def.Name);
        QAction* item = nullptr;
        if (def.Kind == TItemKind::Submenu) {
            submenu = owner->addMenu(QString::fromUtf8(def.Caption));
            submenu->setObjectName(name);
            item = submenu->menuAction();
        } else {
            // A separator has no text: with one it shows as a heading.
            item = new QAction(QString::fromUtf8(def.Caption), owner);
            item->setSeparator(def.Kind == TItemKind::Separator);
            owner->addAction(item);
        }
        item->setObjectName(name);
        item->setData(int(def.Tag));
        item->setCheckable(def.Kind == TItemKind::Switch);
        item->setChecked(false);
        item->setEnabled(true);
        if (def.Kind == TItemKind::Item || def.Kind == TItemKind::Switch)
            QObject::connect(item, &QAction::triggered, Menu.get(), [this, item] {
                // Qt turns a switch's mark over before it reports the click; MenuClick turns
                // it over itself, from the mark as the user saw it, so it is put back first.
                if (item->isCheckable())
                    item->setChecked(!item->isChecked());
                // No failure leaves a click: what the actions do not report themselves is
                // shown here, and the program goes on.
                try {
                    MenuClick(item);
                } catch (const std::exception& e) {
                    Messages.Message(TMsgKind::mtError, QString::fromLocal8Bit(e.what()),
                                     TMsgButtons::mbOK);
                }
            });
    }
    Image->SetPopupMenu(Menu.get());
    Image->AutoPopup = true;
}

void TSpectrScope::MenuClick(QAction* Sender) {
    switch (Sender->data().toInt()) {
    case TagMode:
        // The mode decides MaxValue, so the scales are computed afresh and the cursor goes.
        Mode = Sender->isChecked() ? TSpectrMode::Amplitude : TSpectrMode::Phase;
        Sender->setChecked(Mode == TSpectrMode::Phase);
        Redraw();
        break;
    case TagLoadSpectrum:
        LoadSpectrumDialog();
        break;
    case TagSaveSpectrum:
        SaveSpectrumDialog();
        break;
    case TagExportToExcel:
        ExportToExcel();
        break;
    // Colours and the theme keep the scales and the cursor: a repaint is enough.
    case TagBackColor:
        BackColor = ChooseColor(BackColor);
        Paint();
        break;
    case TagAmpColor:
        AmpColor = ChooseColor(AmpColor);
        Paint();
        break;
    case TagPhsColor:
        PhsColor = ChooseColor(PhsColor);
        Paint();
        break;
    case TagBlackWhite:
        BlackWhite = !Sender->isChecked();
        Sender->setChecked(BlackWhite);
        Paint();
        break;
    case TagSaveImage:
        SaveImageDialog(Image);
        break;
    default:
        break;
    }
}

TColor TSpectrScope::ChooseColor(TColor Color) {
    // The dialog opens on its own default colour, black, not on the one being replaced.
    const std::optional<TColor> chosen = Messages.ChooseColor(clBlack);
    return chosen ? *chosen : Color;
}

QAction* TSpectrScope::FindMenuItem(QAction* Parent, const QString& Name) {
    const QMenu* children = Parent ? Parent->menu() : nullptr;
    if (!children)
        return nullptr;
    for (QAction* child : children->actions()) {
        if (child->objectName() == Name)
            return child;
        if (QAction* found = FindMenuItem(child, Name))
            return found;
    }
    return nullptr;
}

QAction* TSpectrScope::FindPopupItem(QMenu* Menu, const QString& Name) {
    if (!Menu || Menu->actions().isEmpty())
        return nullptr;
    // The menu's own action stands for its root item: its children are the menu's items.
    return FindMenuItem(Menu->menuAction(), Name);
}

void TSpectrScope::EnableLoadFromFile(bool Flag) {
    if (QAction* item = FindPopupItem(Menu.get(), QStringLiteral("mLoadSpectrFromFile")))
        item->setEnabled(Flag);
}
