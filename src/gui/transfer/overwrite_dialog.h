// The overwrite question "파일 덮어쓰기 확인": the destination already holds a file of that name;
// replace it (Yes), replace it and every later one (Yes to all), keep it (No), or end the run
// (Cancel). Each file's line gives its size and modification time.
#pragma once

#include <QString>

#include "gui/skin/flat_dialog.h"
#include "transfer/transfer_run.h"

class CStaticTrans;
class CWBButton;

class CQuesA : public CFlatDLG {
    Q_OBJECT

public:
    static constexpr int kHeight = 180;
    static constexpr int kMinWidth = 360;

    CQuesA(const QString& fileName, const QString& existingLine, const QString& incomingLine,
           QWidget* parent = nullptr);

    // The button pressed: Yes, Yes to all, No, or Cancel (also for a window closed otherwise).
    OverwriteAnswer Answer() const { return m_answer; }

    CWBButton* YesButton() const { return m_yes; }
    CWBButton* YesToAllButton() const { return m_yesAll; }
    CWBButton* NoButton() const { return m_no; }
    CWBButton* CancelButton() const { return m_cancel; }
    CStaticTrans* FileNameLabel() const { return m_name; }
    CStaticTrans* ExistingLine() const { return m_existing; }
    CStaticTrans* IncomingLine() const { return m_incoming; }

private:
    void Choose(OverwriteAnswer answer);

    OverwriteAnswer m_answer = OverwriteAnswer::kCancel;
    CStaticTrans* m_name = nullptr;
    CStaticTrans* m_existing = nullptr;
    CStaticTrans* m_incoming = nullptr;
    CWBButton* m_yes = nullptr;
    CWBButton* m_yesAll = nullptr;
    CWBButton* m_no = nullptr;
    CWBButton* m_cancel = nullptr;
};

// Shows the question modally over `parent` for a file about to replace another; the answer.
OverwriteAnswer AskOverwriteWindow(QWidget* parent, const std::string& fileName, const FileFacts& existing,
                                   const FileFacts& incoming);
