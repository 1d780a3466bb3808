// Qt's own texts in Korean: the standard buttons (예, 아니요, 확인, 취소), the line editor's menu
// and the like. The window speaks Korean whatever the desktop's language, so Qt's part of it
// does too.
#pragma once

class QCoreApplication;

// Loads Qt's Korean translation (qtbase_ko.qm, from Qt's translations folder) once and installs
// it on the application. False when the file is not there; Qt's texts then stay English.
bool InstallQtKoreanTexts(QCoreApplication& app);
