// The find bar above the media list: a text field and a "folder names too" toggle. Each change
// asks for a find once the events already waiting were handled, so a burst of keystrokes makes
// one find with the newest text and none is lost or waits behind an older one.
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QTimer;

class CFindBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 26;

    explicit CFindBar(QWidget* parent = nullptr);

    QString Text() const;
    bool InFolders() const;
    QLineEdit* Edit() const { return m_edit; }
    QCheckBox* FolderToggle() const { return m_folders; }
    // Puts the keyboard in the field with its text selected.
    void FocusEdit();
    // Empties the field without asking for a find.
    void Clear();
    // Runs a find that is waiting now (tests and callers that need the list at once).
    void FlushPending();

signals:
    void findRequested(const QString& text, bool inFolders);
    // Esc in the field.
    void escapePressed();
    // Enter or Down in the field: the person goes on to the found lines.
    void leaveToList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_folders = nullptr;
    QTimer* m_pending = nullptr;
};
