// The commands of the four menus with their ids and texts (the text after a tab is the shortcut
// shown beside the item).
#pragma once

#include <span>

#include "app/menu_commands.h"

enum class MenuPopup { kBox, kSort, kFile, kExtra };

struct MenuItem {
    int id;
    const char* text;
};

// The items of one popup, in order.
std::span<const MenuItem> MenuItems(MenuPopup popup);
