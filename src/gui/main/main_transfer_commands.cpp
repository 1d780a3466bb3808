// The main window's copy and move commands.
#include "gui/main/main_window.h"

bool CMainDLG::RunTransferCommand(int id) {
    (void)id;
    return false;
}
