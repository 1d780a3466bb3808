/*
 * Holds the items of the four popups as constant arrays that exist only in this file. MenuItems
 * hands out the array a MenuPopup names as a span over static storage, so a caller may keep it for
 * the program's life. Each array's order is the order of its menu's items. The text after the tab
 * is the shortcut shown beside an item.
 */
#include "gui/main/menu_table.h"

namespace {

// Box popup: add files, rename, refresh and delete, each acting on the selected media box.
constexpr MenuItem kBoxMenu[] = {
    {cmd::kAddFiles, "선택된 미디어 박스에 파일추가\t&A"},
    {cmd::kRenameBox, "선택된 미디어 박스의 이름변경\tF2"},
    {cmd::kRefresh, "선택된 미디어 박스를 새로고침\tF5"},
    {cmd::kDeleteBox, "선택된 미디어 박스를 삭제\tDel"},
};

constexpr MenuItem kSortMenu[] = {
    {cmd::kSortFolderName, "디렉토리,파일명 순서로 정렬\t&1"},
    {cmd::kSortCreated, "생성된 파일시간 순서로 정렬\t&2"},
    {cmd::kSortModified, "변경된 파일시간 순서로 정렬\t&3"},
    {cmd::kSortAdded, "리스트에 추가된 순서로 정렬\t&4"},
    {cmd::kSortSelectedTop, "선택된 행(들) 위쪽으로 정렬\t&5"},
};

// kColumnWidths, kSimpleColumns and kSearch show the same shortcuts as the kExtra items of
// kExtraMenu but carry different ids, so a handler must accept both ids to treat them alike.
constexpr MenuItem kFileMenu[] = {
    {cmd::kDetails, "선택파일 상세 정보\t&V"},
    {cmd::kOpenFolder, "선택파일 폴더 열기\t&F"},
    {cmd::kRenameFile, "파일이름 변경\tF2"},
    {cmd::kSelectAll, "전체항목 선택\tCtrl+A"},
    {cmd::kDeleteFiles, "선택항목 및 파일 삭제\tShift+Del"},
    {cmd::kDeleteLines, "선택항목 삭제\tDel"},
    {cmd::kMoveFiles, "선택파일 이동\t&M"},
    {cmd::kCopyFiles, "선택파일 복사\t&C"},
    {cmd::kColumnWidths, "컬럼간격 최적화\tCtrl+T"},
    {cmd::kSimpleColumns, "간략한 컬럼으로 보기\tCtrl+O"},
    {cmd::kSearch, "미디어 파일 검색\tCtrl+F"},
};

constexpr MenuItem kExtraMenu[] = {
    {cmd::kSave, "데이터 저장\tCtrl+S"},
    {cmd::kExport, "현재 목록 내보내기\t&X"},
    {cmd::kExtraColumnWidths, "컬럼간격 최적화\tCtrl+T"},
    {cmd::kExtraSimpleColumns, "간략한 컬럼으로 보기\tCtrl+O"},
    {cmd::kExtraSearch, "미디어 파일 검색\tCtrl+F"},
    {cmd::kSettings, "프로그램 환경설정\t&E"},
    {cmd::kAbout, "토발룩스 정보\t&T"},
    {cmd::kExit, "프로그램 종료\tAlt+F4"},
};

}  // namespace

// Every MenuPopup value has its own case, so the empty span after the switch is reached only for a
// value outside the enum, such as one made by a cast.
std::span<const MenuItem> MenuItems(MenuPopup popup) {
    switch (popup) {
        case MenuPopup::kBox: return kBoxMenu;
        case MenuPopup::kSort: return kSortMenu;
        case MenuPopup::kFile: return kFileMenu;
        case MenuPopup::kExtra: return kExtraMenu;
    }
    return {};
}
