// The search window "SEARCH MEDIA": a word box, the search button (Enter in the box or on the
// button), OK and the reset button. A search selects the matching lines of the list, adding to
// the selection, and brings the selected lines to the top; the reset clears the selection. Esc in
// the box and OK close the window.
#pragma once

#include <functional>

#include "gui/skin/flat_dialog.h"

class CListDocument;
class CWBButton;
class QLineEdit;

class CFindMedia : public CFlatDLG {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 116;  // two rows of controls over the status strip

    // `afterReset` runs after the reset button cleared the selection (the window shows its box
    // summary then).
    CFindMedia(CListDocument& document, std::function<void()> afterReset, QWidget* parent = nullptr);

    QLineEdit* WordBox() const;
    CWBButton* SearchButton() const { return m_search; }
    CWBButton* ResetButton() const { return m_reset; }
    CWBButton* OkButton() const { return m_ok; }

    // The search button's work; the number of lines this search selected.
    int Search();
    void Reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetButtonsEnabled(bool enabled);

    CListDocument& m_document;
    std::function<void()> m_afterReset;
    QLineEdit* m_words = nullptr;
    CWBButton* m_search = nullptr;
    CWBButton* m_reset = nullptr;
    CWBButton* m_ok = nullptr;
};
