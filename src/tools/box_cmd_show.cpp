// Commands that read a box's list: show, search, export.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/export_list.h"
#include "app/search_list.h"
#include "tools/box_command.h"

namespace fs = std::filesystem;

namespace {

// Opens the store read-only. The --sort value is checked before the argument count and before the
// store is opened, so an unknown sort is a usage error whatever else was given. Only the four
// accepted words start a sort; otherwise the lines keep the order Show gave them.
int RunShow(const std::vector<std::string>& args, BoxContext& context) {
    const auto parsed = ParseArgs(args, {"--simple"}, {"--sort"}, "show");
    if (!parsed) return kExitUsage;
    const std::string sort = parsed->Value("--sort");
    if (parsed->Has("--sort") && sort != "folder" && sort != "created" && sort != "modified" && sort != "added")
        return Usage("unknown sort '" + sort + "' (folder, created, modified or added)");
    if (parsed->positional.size() != 1) return Usage("wrong arguments for 'show'");
    if (int code = context.Open(false)) return code;
    Session& session = context.session();
    Failure failure{0};
    const int box = Require(session, parsed->positional[0], &failure);
    if (box < 0) return failure.code;
    session.Show(box);
    CListDocument& doc = session.document();
    // The simple columns show the shortened path in column 0, as the window does in that mode.
    // Only this listing changes: show never saves.
    if (parsed->Has("--simple") && !doc.IsSimpleMode()) doc.ApplyColumnMode(true);
    if (sort == "folder") doc.SortByMenu(MenuSort::kFolderName);
    else if (sort == "created") doc.SortByMenu(MenuSort::kCreated);
    else if (sort == "modified") doc.SortByMenu(MenuSort::kModified);
    else if (sort == "added") doc.SortByMenu(MenuSort::kAddedOrder);
    // The columns are chosen after the mode switch, so --simple changes which columns print.
    const std::vector<int> columns = CListDocument::VisibleColumns(doc.IsSimpleMode());
    for (int line = 0; line < doc.iGetLineCount(); ++line) PrintLine(doc, line, columns);
    return 0;
}

// Opens the store read-only. The words after the box name are joined with single spaces, so
// "search Trips red car" hands RunSearch the text "red car". Only the lines RunSearch leaves
// selected are printed, in the document's order.
int RunSearchCommand(const std::vector<std::string>& args, BoxContext& context) {
    if (args.size() < 2) return Usage("wrong arguments for 'search'");
    if (int code = context.Open(false)) return code;
    Session& session = context.session();
    Failure failure{0};
    const int box = Require(session, args[0], &failure);
    if (box < 0) return failure.code;
    std::string words;
    for (std::size_t i = 1; i < args.size(); ++i) words += (i > 1 ? " " : "") + args[i];
    session.Show(box);
    CListDocument& doc = session.document();
    RunSearch(doc, words);
    const std::vector<int> columns = CListDocument::VisibleColumns(doc.IsSimpleMode());
    for (int line = 0; line < doc.iGetLineCount(); ++line)
        if (doc.IsSelected(line)) PrintLine(doc, line, columns);
    return 0;
}

// Opens the store read-only. The folder must be an existing directory, and an error while checking
// counts as missing. An empty box is refused before ExportList runs. Only a result of 1 counts as
// success, and standard output then carries just the written file's path, so a script can capture
// it.
int RunExport(const std::vector<std::string>& args, BoxContext& context) {
    if (args.size() != 2) return Usage("wrong arguments for 'export'");
    if (int code = context.Open(false)) return code;
    Session& session = context.session();
    const std::string& name = args[0];
    const std::string& folderArg = args[1];
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    const std::string folder = AbsoluteFolder(folderArg);
    std::error_code ec;
    if (!fs::is_directory(fs::path(folder), ec)) return Fail("no such folder '" + folderArg + "'").code;
    session.Show(box);
    if (session.document().iGetLineCount() == 0) return Fail("media box '" + name + "' holds no files to export").code;
    StderrPrompt prompt;
    std::string path;
    const int result = ExportList(session.document(), folder, &prompt, &path);
    if (result != 1) return Fail("could not write the export file into '" + folderArg + "'").code;
    std::printf("%s\n", path.c_str());
    return 0;
}

const BoxCommandRegistration kShow({"show", 60,
                                    "  show NAME [--simple] [--sort folder|created|modified|added]\n"
                                    "                                         the box's list, one tab-separated line per file\n",
                                    RunShow});
const BoxCommandRegistration kSearch({"search", 70, "  search NAME WORD...                    the lines whose file name matches a word\n", RunSearchCommand});
const BoxCommandRegistration kExport({"export", 80, "  export NAME FOLDER                     write the box's list as an .xls file into FOLDER\n", RunExport});

}  // namespace
