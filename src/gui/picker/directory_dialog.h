// The folder picker dialog "폴더 선택창". In index mode it offers "하위 폴더 포함" (include
// subfolders); in destination mode a prompt line takes its place. OK returns the current item's
// folder (none for "Drives" itself) and makes it the last open directory.
#pragma once

#include <optional>
#include <string>

#include <QString>

#include "gui/skin/flat_dialog.h"
#include "picker/folder_tree.h"

class QCheckBox;
class CDirTreeCtrl;
class CStaticTrans;
class CWBButton;

enum class PickerMode { kIndex = 0, kDestination = 1 };

// The prompt the main window gives in destination mode (export, copy, move).
inline constexpr const char* kDestinationPrompt = "목적지 폴더를 선택하십시오.";

class CDirectoryA : public CFlatDLG {
    Q_OBJECT

public:
    // `lastDirectory` is selected at opening and replaced by the chosen folder on OK; it must
    // outlive the dialog. `places` and `drives` replace the system's (tests).
    CDirectoryA(PickerMode mode, const QString& prompt, std::string& lastDirectory, QWidget* parent = nullptr,
                std::optional<PickerPlaces> places = std::nullopt, CFolderTree::DriveLister drives = {});

    // After OK: the chosen folder ("" for none) and the include-subfolders flag.
    const PickerChoice& Choice() const { return m_choice; }

    CDirTreeCtrl* Tree() const { return m_tree; }
    QCheckBox* IncludeSubBox() const { return m_includeSub; }
    CStaticTrans* PromptLabel() const { return m_prompt; }
    CWBButton* OkButton() const { return m_ok; }
    CWBButton* CancelButton() const { return m_cancel; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    PickerMode m_mode;
    std::string& m_lastDirectory;
    PickerChoice m_choice;
    bool m_opened = false;
    CDirTreeCtrl* m_tree = nullptr;
    QCheckBox* m_includeSub = nullptr;
    CStaticTrans* m_prompt = nullptr;
    CWBButton* m_ok = nullptr;
    CWBButton* m_cancel = nullptr;
};

// The main window's folder picker call: shows the picker modally and returns true when the user
// confirmed with a folder. Then `*chosen` holds it (cleared first in any case), `lastDirectory`
// takes it and, in index mode, `*includeSub` the include-subfolders flag; the check box opens with
// the value `*includeSub` holds. `prompt` is shown in
// destination mode (kDestinationPrompt); index mode shows the check box instead.
bool PickFolder(QWidget* parent, PickerMode mode, const std::string& prompt, std::string& lastDirectory,
                std::string* chosen, int* includeSub);
