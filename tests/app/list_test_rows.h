// Rows and a store for the list tests: each test says which fields its rows carry.
#pragma once

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "app/list_document.h"
#include "store/media_row.h"
#include "store/sect_info.h"

namespace list_test {

struct RowFields {
    std::string name;
    std::string directory = "/media/films";
    int32_t addedOrder = 0;
    int64_t size = 0;
    int32_t sampleRate = 0;
    int32_t fileBitrate = 0;
    int32_t duration = 0;
    int32_t modified = 0;
    int32_t created = 0;
};

inline MediaRow MakeRow(const RowFields& fields) {
    MediaRow row{};
    std::strncpy(row.sFileName, fields.name.c_str(), sizeof row.sFileName - 1);
    std::strncpy(row.sDirectory, fields.directory.c_str(), sizeof row.sDirectory - 1);
    std::strcpy(row.sFileType, "avi");
    row.iAddedOrder = fields.addedOrder;
    row.llFileSize = fields.size;
    row.iSampleRate = fields.sampleRate;
    row.iFileBitrate = fields.fileBitrate;
    row.iDuration = fields.duration;
    row.tModified = fields.modified;
    row.tCreated = fields.created;
    row.iMediaType = 6;
    return row;
}

// Times in the tests are read in UTC so that their texts do not depend on the machine.
inline void UseUtc() {
    setenv("TZ", "UTC0", 1);
    tzset();
}

// A store with one box (current) and a list document over it.
class ListFixture {
public:
    ListFixture() {
        store.Init(CSectInfo::kDefaultSects);
        box = store.iAddSect();
    }
    // Stores the row in the next free slot of the box; its slot.
    int Add(const RowFields& fields) { return store.iStoreRow(box, std::make_unique<MediaRow>(MakeRow(fields)), -1); }
    // The names of the lines in list order, joined by spaces.
    std::string Names() const {
        std::string out;
        for (int i = 0; i < doc.iGetLineCount(); ++i) {
            if (i) out += ' ';
            out += doc.GetItemText(i, listcol::kName);
        }
        return out;
    }
    void Select(std::initializer_list<std::string_view> names) {
        for (int i = 0; i < doc.iGetLineCount(); ++i)
            for (std::string_view n : names)
                if (doc.GetItemText(i, listcol::kName) == n) doc.SetSelected(i, true);
    }

    CSectInfo store;
    CListDocument doc{store};
    int box = -1;
};

}  // namespace list_test
