// The box pane without its window: the lines in the order the person sees them (each naming a
// box position in the store), new boxes with their default animal names, renaming, the rules of
// deleting a box, and loading and saving the store in pane order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CSectInfo;

inline constexpr int kDefaultBoxNameCount = 60;
extern const char* const kDefaultBoxNames[kDefaultBoxNameCount];

// The pick of a new box's name: a generator seeded with `tick` (the system's tick count), its
// first number mod 59, so the 60th name is never picked.
int PickDefaultBoxNameIndex(uint32_t tick);

inline constexpr const char* kLastBoxMessage = "마지막 미디어 박스는 삭제할 수 없습니다.";
inline constexpr const char* kLastBoxTitle = "미디어 박스 삭제";
inline constexpr const char* kDeleteBoxQuestion = "선택한 미디어 박스를 삭제하시겠습니까?";
inline constexpr const char* kDeleteBoxTitle = "삭제 확인";

// What deleting a line's box needs first.
enum class BoxDeleteCheck {
    kNothing,  // no such line
    kLastBox,  // one box or none: refused with kLastBoxMessage
    kAsk,      // ask kDeleteBoxQuestion, then DeleteLine
};

class CBoxPaneModel {
public:
    explicit CBoxPaneModel(CSectInfo& store) : m_store(store) {}

    int iGetLineCount() const { return static_cast<int>(m_lines.size()); }
    // The box position of a line, or -1.
    int BoxOfLine(int line) const;
    // The line showing a box, or -1.
    int LineOfBox(int box) const;
    std::string LineName(int line) const;

    // A new box (made current by the store) named by PickDefaultBoxNameIndex(tick), on a new last
    // line. The line, or -1 when the store is full.
    int AddBox(uint32_t tick);
    // A non-empty name becomes the line's box name (cut to what a box holds); an empty one is
    // refused (false) and the old name stays.
    bool RenameLine(int line, std::string_view name);

    BoxDeleteCheck CheckDelete(int line) const;
    // Deletes the line's box and the line. The line to select and show next: the one above the
    // deleted line, or the first when the first was deleted; -1 when none is left or for a bad
    // line.
    int DeleteLine(int line);

    // Loads the store from `path` and lists its boxes in the order they had in the pane. The
    // store's result: boxes read, 0 when there is no file, -1 when it cannot be read.
    int LoadBoxes(const char* path);
    // Writes each line's position into its box and saves the store (with the row files when
    // withRows is 1), making the folder of `path` when it is missing. 0 when there is no line
    // (nothing is saved); the store's result otherwise (-1: the save failed, the old files stand).
    int SaveBoxes(const char* path, int withRows);

private:
    CSectInfo& m_store;
    std::vector<int> m_lines;
};
