// find: the files of every box whose names match the words, as the window's find bar finds them.
#include <cstdio>
#include <string>
#include <vector>

#include "app/find_index.h"
#include "app/list_columns.h"
#include "tools/box_command.h"

namespace {

// One found file: the box name, a tab, then the line as `show` prints it in that box's columns.
void PrintFoundLine(const CSectInfo& store, const FoundRow& found) {
    const SectHeader* header = store.pGetSect(found.box);
    const MediaRow* row = store.pGetRow(found.box, found.slot);
    if (!header || !row) return;
    const bool simple = store.iGetSimpleMode(found.box) != 0;
    std::string text = header->sName;
    for (int column : CListDocument::VisibleColumns(simple)) text += '\t' + RowCellText(*row, found.slot, column, simple);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int RunFind(const std::vector<std::string>& args, BoxContext& context) {
    const auto parsed = ParseArgs(args, {"--in-folders"}, {}, "find");
    if (!parsed) return kExitUsage;
    if (parsed->positional.empty()) return Usage("wrong arguments for 'find'");
    if (int code = context.Open(false)) return code;
    Session& session = context.session();
    std::string words;
    for (const std::string& word : parsed->positional) words += (words.empty() ? "" : " ") + word;
    CFindIndex index(session.store());
    const FindResult found = index.Find(MakeFindQuery(words, parsed->Has("--in-folders")), session.pane());
    for (const FoundRow& row : found.rows) PrintFoundLine(session.store(), row);
    // As grep does: 1 tells a script that nothing matched.
    return found.rows.empty() ? kExitError : 0;
}

const BoxCommandRegistration kFind({"find", 75,
                                    "  find WORD... [--in-folders]            the files of every box whose names match every word\n"
                                    "                                         (with --in-folders, their folders' words too)\n",
                                    RunFind});

}  // namespace
