// The file information window: "FILE INFORMATION" with the details of one file, or "FILE SUMMARY"
// with the totals of several. The text goes into the read-only box 5 ms after the window opens,
// so the window is up at once even when the text takes a moment.
#pragma once

#include "app/list_summary.h"
#include "gui/skin/flat_dialog.h"

class QPlainTextEdit;
class QTimer;
class CWBButton;

class CFinfo : public CFlatDLG {
    Q_OBJECT

public:
    static constexpr int kFillDelayMs = 5;

    // `info` gives the title, the size and the text ("\r\n" between lines).
    explicit CFinfo(const InfoDialogText& info, QWidget* parent = nullptr);

    QPlainTextEdit* TextBox() const { return m_text; }
    CWBButton* OkButton() const { return m_ok; }
    // The text as shown (lines joined by "\n"); empty until the fill timer has run.
    QString ShownText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();

    QString m_pending;
    QPlainTextEdit* m_text = nullptr;
    CWBButton* m_ok = nullptr;
    QTimer* m_fillTimer = nullptr;
    bool m_started = false;
};
