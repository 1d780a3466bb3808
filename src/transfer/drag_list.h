// The files a drag of list lines hands out: each selected line's file, in list order, followed by
// its related files when With-File Mode is 0.
#pragma once

#include <string>
#include <vector>

class CListDocument;

std::vector<std::string> DragFileList(const CListDocument& doc, int withFileMode);
