// Shots of the list's dialogs: file information, file summary, search and the about box.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include "app/list_document.h"
#include "app/list_summary.h"
#include "core_version.h"
#include "gui/dialogs/about_box.h"
#include "gui/dialogs/file_info_dialog.h"
#include "gui/dialogs/find_media_dialog.h"
#include "gui/shots/shot_registry.h"
#include "store/sect_info.h"

TOVALUX_SHOT(FileInformationShot, "file-information") {
    // The fields are separated by tabs and the lines by CRLF.
    InfoDialogText info{"FILE INFORMATION", 400, 280,
                        "파일 이름\t\t: Holiday 2024.avi\r\n"
                        "저장 위치\t\t: /home/me/Videos/Holiday\r\n"
                        "파일 크기\t\t: 3MB (2,345,690 바이트)\r\n"
                        "미디어 종류\t: avi\r\n"
                        "오디오 압축방식\t: mp3\r\n"
                        "비디오 압축방식\t: xvid\r\n"
                        "오디오 샘플속도\t: 48khz\r\n"
                        "오디오 전송률\t: 128kbps\r\n"
                        "오디오 채널수\t: 2\r\n"
                        "비디오 넓이\t: 640\r\n"
                        "비디오 높이\t: 480\r\n"
                        "재생 시간\t\t: 00:01:05\r\n"
                        "파일 비트전송률\t: 287kbps\r\n"
                        "패킷 인덱스\t: 25\r\n"
                        "파일 생성시각\t: 2024.7.14 Sun 10:05:00\r\n"
                        "파일 변경시각\t: 2024.7.14 Sun 10:06:12"};
    CFinfo dialog(info);
    dialog.show();
    Settle(30);
    return GrabWindow(dialog);
}

TOVALUX_SHOT(FileSummaryShot, "file-summary") {
    // The summary text is built by FileSummaryText from three values: 3, 734003200 and 5401.
    InfoDialogText info{"FILE SUMMARY", 380, 78, FileSummaryText(3, 734003200, 5401)};
    CFinfo dialog(info);
    dialog.show();
    Settle(30);
    return GrabWindow(dialog);
}

TOVALUX_SHOT(SearchMediaShot, "search-media") {
    CSectInfo store;
    store.Init(CSectInfo::kDefaultSects);
    CListDocument document(store);
    // A store with only the default sections is enough. The status text is set directly, so no
    // search runs.
    CFindMedia dialog(document, {});
    dialog.WordBox()->setText(QStringLiteral("holiday beach"));
    dialog.SetStatusText(QStringLiteral("3개의 파일을 찾았습니다.(합계:3)"));
    // There is no show or Settle here, because GrabWindow shows the dialog itself.
    return GrabWindow(dialog);
}

TOVALUX_SHOT(AboutBoxShot, "about-box") {
    // The about box shows the build's version constant, so this image changes with each version.
    CAboutBox dialog(kTovaluxVersion);
    return GrabWindow(dialog);
}
