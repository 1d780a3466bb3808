/*
 * Keeps the pane's lines, a vector of store box positions, in step with the store: adding and
 * deleting change both, loading rebuilds the lines from the saved order, and saving writes that
 * order back first.
 */
#include "app/box_pane_model.h"

#include <filesystem>
#include <system_error>

#include "store/box_pane_order.h"
#include "store/sect_info.h"

const char* const kDefaultBoxNames[kDefaultBoxNameCount] = {
    "강아지", "개구리", "개미",   "개미핥기", "거북이",   "고래",     "고슴도치", "고양이",   "구관조", "기니피그",
    "기린",   "나무늘보", "나비", "낙타",     "늑대",     "다람쥐",   "달팽이",   "당나귀",   "도마뱀", "돌고래",
    "돼지",   "두더지", "말미잘", "말미잘",   "망아지",   "맷돼지",   "물개",     "병아리",   "사슴",   "사자",
    "산토끼", "살쾡이", "상어",   "수달",     "스컹크",   "앵무새",   "얼룩말",   "얼룩소",   "여우",   "염소",
    "오리",   "오리너구리", "올챙이", "원숭이", "이구아나", "젓소",   "치타",     "카멜레온", "캥거루", "코끼리",
    "코알라", "타조",   "토끼",   "팬더곰",   "표범",     "하이에나", "해파리",   "햄스터",   "호랑이", "황새",
};

int PickDefaultBoxNameIndex(uint32_t tick) {
    // The first number of the classic C library generator seeded with the tick.
    const uint32_t next = tick * 214013u + 2531011u;
    // Bits 16 to 30 of the wrapped product, so 0 to 32767; for tick 0, next is 2531011 and the
    // number is 38.
    const int number = static_cast<int>((next >> 16) & 0x7FFF);
    // Mod 59 rather than 60, so index 59 is never reached; tick 0 picks index 38.
    return number % (kDefaultBoxNameCount - 1);
}

int CBoxPaneModel::BoxOfLine(int line) const {
    // A negative line or one past the end gives -1 instead of reading the vector.
    return line >= 0 && line < iGetLineCount() ? m_lines[static_cast<std::size_t>(line)] : -1;
}

int CBoxPaneModel::LineOfBox(int box) const {
    for (int line = 0; line < iGetLineCount(); ++line)
        if (m_lines[static_cast<std::size_t>(line)] == box) return line;
    return -1;
}

std::string CBoxPaneModel::LineName(int line) const {
    const SectHeader* header = m_store.pGetSect(BoxOfLine(line));
    // An empty string for a line outside the list or a box without a header.
    return header && BoxOfLine(line) >= 0 ? std::string(header->sName) : std::string();
}

int CBoxPaneModel::AddBox(uint32_t tick) {
    const int box = m_store.iAddSect();
    if (box < 0) return -1;
    m_store.SetSectName(kDefaultBoxNames[PickDefaultBoxNameIndex(tick)], box);
    m_lines.push_back(box);
    return iGetLineCount() - 1;
}

bool CBoxPaneModel::RenameLine(int line, std::string_view name) {
    const int box = BoxOfLine(line);
    if (box < 0 || name.empty()) return false;
    m_store.SetSectName(std::string(name).c_str(), box);
    return true;
}

BoxDeleteCheck CBoxPaneModel::CheckDelete(int line) const {
    if (BoxOfLine(line) < 0) return BoxDeleteCheck::kNothing;
    if (iGetLineCount() <= 1) return BoxDeleteCheck::kLastBox;
    return BoxDeleteCheck::kAsk;
}

int CBoxPaneModel::DeleteLine(int line) {
    const int box = BoxOfLine(line);
    if (box < 0) return -1;
    m_store.iDeleteSect(box);
    m_lines.erase(m_lines.begin() + line);
    if (m_lines.empty()) return -1;
    return line > 0 ? line - 1 : 0;
}

int CBoxPaneModel::LoadBoxes(const char* path) {
    // Cleared first, so a missing or unreadable file leaves the pane with no lines.
    m_lines.clear();
    const int result = m_store.iLoadSects(path);
    if (result > 0) m_lines = BoxesInPaneOrder(m_store);
    return result;
}

int CBoxPaneModel::SaveBoxes(const char* path, int withRows) {
    if (m_lines.empty()) return 0;
    // The order goes into the boxes before saving, so the next LoadBoxes restores it.
    StorePaneOrder(m_store, m_lines);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A failure to make the folder is not reported here; the store's save then gives its own
    // result.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    return m_store.iSaveSects(path, withRows);
}
