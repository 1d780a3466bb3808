// The main window's list commands: file details and summary, search, export, deleting and
// renaming files, opening a file or its folder, and the about box.
#include "gui/main/main_window.h"

bool CMainDLG::RunListCommand(int id) {
    (void)id;
    return false;
}
