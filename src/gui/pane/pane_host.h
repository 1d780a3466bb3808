// What the box pane asks of the main window that holds it. The pane owns its box list and its
// buttons; everything that touches the media list, runs or other windows goes through here.
#pragma once

#include <string>

#include "platform/paths.h"

class CSectInfo;
class DataFolderLock;
class CListDocument;

class PaneHost {
public:
    virtual ~PaneHost() = default;
    virtual CSectInfo& Store() = 0;
    virtual CListDocument& Document() = 0;
    // An indexing run is active: the pane ignores its buttons and their hot drawing.
    virtual bool IsBusy() const = 0;
    // Disables the window and shows the busy cursor around long work (true), or ends that (false).
    virtual void SetBusyCursor(bool busy) = 0;
    // Shows a box in the media list (the loading text, the fill, the summary).
    virtual void ShowBox(int box) = 0;
    // Every selected media-list line loses its selected and focused state, then the summary shows.
    virtual void AfterBoxSwitch() = 0;
    // A command of the box, sort or extra menu that the main window carries out (32651 refresh,
    // 32652 add files, 32791 save, 32792 export, 32793 settings, 32794-32796 and 32811-32815
    // list commands, 32797 about, 32805 close).
    virtual void RunCommand(int id) = 0;
    // A save failed: the window tells the person (the store's files on disk are as before).
    virtual void ReportSaveFailure() = 0;
    // The box list file the pane loads and saves.
    virtual std::string ListFilePath() const { return JoinPath("data", "sectlist.ncm"); }
    // The data folder's lock, held while the program runs; null when it is not held (then
    // nothing can be saved).
    virtual const DataFolderLock* DataLock() const = 0;
    // Ctrl+F pressed in the pane: true when the host took the key (to its find bar), so the
    // pane runs no command for it.
    virtual bool TakeFindKey() { return false; }
};
