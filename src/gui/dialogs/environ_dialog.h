// The settings dialog: what a drag of list rows out of the window does, and whether copy, move
// and drag-out carry the related files. OK copies the two choices into the values it was given;
// nothing is written to the settings store until the main window saves.
#pragma once

#include <cstdint>

#include "gui/skin/flat_dialog.h"

class QButtonGroup;
class QRadioButton;
class CWBButton;
class CStaticTrans;
struct MainSettings;

class CEnviron : public CFlatDLG {
    Q_OBJECT

public:
    static constexpr int kWidth = 190;
    static constexpr int kHeight = 186;

    // `dragOutMode` (0 move, 1 copy, 2 nothing) and `withFileMode` (0 related files too, 1 media
    // files only) are shown at opening and replaced on OK; both must outlive the dialog.
    CEnviron(int32_t& dragOutMode, int32_t& withFileMode, QWidget* parent = nullptr);

    // The radio buttons of a group by value, for the window tests.
    QRadioButton* DragOutButton(int value) const;
    QRadioButton* WithFileButton(int value) const;
    CWBButton* OkButton() const { return m_ok; }
    CWBButton* CancelButton() const { return m_cancel; }

public slots:
    void accept() override;

private:
    int32_t& m_dragOutMode;
    int32_t& m_withFileMode;
    QButtonGroup* m_dragOut = nullptr;
    QButtonGroup* m_withFile = nullptr;
    CWBButton* m_ok = nullptr;
    CWBButton* m_cancel = nullptr;
};

// Opens the settings dialog modally over `parent` on the two modes of `settings`; true on OK.
bool EditSettings(QWidget* parent, MainSettings& settings);
