/*
 * Holds the entries of the four popup menus as constant tables in display order and hands the
 * table for the requested popup to the caller as a read-only span. Each entry pairs a command
 * number from cmd with its label; the text after the tab is the key shown beside it.
 */
#include "app/menu_table.h"

namespace {

// Entries are in display order, not in command-number order: refresh, the lowest number, is shown
// third.
constexpr MenuItem kBoxMenu[] = {
    {cmd::kBoxAddFiles, "선택된 미디어 박스에 파일추가\t&A"},
    {cmd::kBoxRename, "선택된 미디어 박스의 이름변경\tF2"},
    {cmd::kBoxRefresh, "선택된 미디어 박스를 새로고침\tF5"},
    {cmd::kBoxDelete, "선택된 미디어 박스를 삭제\tDel"},
};

constexpr MenuItem kSortMenu[] = {
    {cmd::kSortFolderName, "디렉토리,파일명 순서로 정렬\t&1"},
    {cmd::kSortCreated, "생성된 파일시간 순서로 정렬\t&2"},
    {cmd::kSortModified, "변경된 파일시간 순서로 정렬\t&3"},
    {cmd::kSortAddedOrder, "리스트에 추가된 순서로 정렬\t&4"},
    {cmd::kSortSelectedTop, "선택된 행(들) 위쪽으로 정렬\t&5"},
};

// The show-in-box command is not listed here, because it is added to the file menu only while
// found lines are shown.
constexpr MenuItem kFileMenu[] = {
    {cmd::kFileDetails, "선택파일 상세 정보\t&V"},
    {cmd::kFileOpenFolder, "선택파일 폴더 열기\t&F"},
    {cmd::kFileRename, "파일이름 변경\tF2"},
    {cmd::kFileSelectAll, "전체항목 선택\tCtrl+A"},
    {cmd::kFileDeleteWithFiles, "선택항목 및 파일 삭제\tShift+Del"},
    {cmd::kFileDelete, "선택항목 삭제\tDel"},
    {cmd::kFileMove, "선택파일 이동\t&M"},
    {cmd::kFileCopy, "선택파일 복사\t&C"},
    {cmd::kFileFitColumns, "컬럼간격 최적화\tCtrl+T"},
    {cmd::kFileSimpleColumns, "간략한 컬럼으로 보기\tCtrl+O"},
    {cmd::kFileSearch, "미디어 파일 검색\tCtrl+F"},
};

constexpr MenuItem kExtraMenu[] = {
    {cmd::kExtraSave, "데이터 저장\tCtrl+S"},
    {cmd::kExtraExport, "현재 목록 내보내기\t&X"},
    {cmd::kExtraFitColumns, "컬럼간격 최적화\tCtrl+T"},
    {cmd::kExtraSimpleColumns, "간략한 컬럼으로 보기\tCtrl+O"},
    {cmd::kExtraSearch, "미디어 파일 검색\tCtrl+F"},
    {cmd::kExtraSettings, "프로그램 환경설정\t&E"},
    {cmd::kExtraAbout, "토발룩스 정보\t&T"},
    {cmd::kExtraQuit, "프로그램 종료\tAlt+F4"},
};

}  // namespace

// The span views a static array, so it stays valid for the program's whole life.
std::span<const MenuItem> MenuItems(MenuPopup popup) {
    switch (popup) {
        case MenuPopup::kBox: return kBoxMenu;
        case MenuPopup::kSort: return kSortMenu;
        case MenuPopup::kFile: return kFileMenu;
        case MenuPopup::kExtra: return kExtraMenu;
    }
    // A popup value outside the four named ones gets an empty span.
    return {};
}
