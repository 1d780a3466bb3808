// Commands that index files into a box: index, add, refresh.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "index/index_engine.h"
#include "index/index_tally.h"
#include "index/list_document_sink.h"
#include "store/media_row.h"
#include "tools/box_command.h"

namespace fs = std::filesystem;

namespace {

// Shared by index, add and refresh, which differ only in the block they fill. The box is shown in
// the document first, so the engine works on its lines. Progress is told whether standard error is
// a terminal. The interrupt scope covers only the run, so reading iStop after it tells whether the
// run was stopped.
int RunIndexMode(BoxContext& context, int box, IndexRunBlock& block) {
    Session& session = context.session();
    session.Show(box);
    const int before = session.document().iGetLineCount();  // a refresh tells how many it dropped
    TerminalProgress progress(TerminalProgress::StderrIsTerminal());
    CListDocumentSink list(session.document());
    CIndexEngine engine(session.store(), list, progress);
    {
        InterruptScope interrupt(block.iStop);
        engine.RunIndexing(block, progress);
    }
    const bool cancelled = block.iStop.load() != 0;

    // Rows already added stay, as with Cancel in the window.
    if (!session.Save(context.lock())) return Fail(CouldNotSave()).code;
    // With refresh, the count dropped is the line count before minus the count after: 120 lines
    // before and 117 after prints "3 file(s) dropped".
    const int after = session.document().iGetLineCount();
    if (block.iMode == kIndexRefresh)
        std::printf("%d file(s) dropped; %s\n", before - after, engine.BoxSummaryText().c_str());
    else
        std::printf("%s; %s\n", IndexTallyToolText(engine.LastTally()).c_str(), engine.BoxSummaryText().c_str());
    // The cancel is reported last, after the save and the summary. A stopped run keeps and shows
    // what it did, yet exits with kExitCancelled.
    if (cancelled) return Fail("cancelled", kExitCancelled).code;
    return 0;
}

int RunIndex(const std::vector<std::string>& args, BoxContext& context) {
    const auto parsed = ParseArgs(args, {"--no-recurse"}, {}, "index");
    if (!parsed) return kExitUsage;
    if (parsed->positional.size() != 2) return Usage("wrong arguments for 'index'");
    if (int code = context.Open(true)) return code;
    const std::string& folderArg = parsed->positional[1];
    Failure failure{0};
    const int box = Require(context.session(), parsed->positional[0], &failure);
    if (box < 0) return failure.code;
    const std::string folder = AbsoluteFolder(folderArg);
    if (!ReadableFolder(folder)) return Fail("cannot read folder '" + folderArg + "'").code;
    // The folder is made absolute before the length check, so a short relative argument can still
    // be refused. Nothing is indexed when the path would not fit in a row.
    if (folder.size() > kMaxRowText) return Fail("folder path longer than a row holds (259 bytes): '" + folderArg + "'").code;
    IndexRunBlock block;
    block.iMode = kIndexFolder;
    block.sFolder = folder;
    block.iRecurse = parsed->Has("--no-recurse") ? 0 : 1;
    return RunIndexMode(context, box, block);
}

int RunAdd(const std::vector<std::string>& args, BoxContext& context) {
    if (args.size() < 2) return Usage("wrong arguments for 'add'");
    if (int code = context.Open(true)) return code;
    Failure failure{0};
    const int box = Require(context.session(), args[0], &failure);
    if (box < 0) return failure.code;
    IndexRunBlock block;
    block.iMode = kIndexDrop;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& file = args[i];
        std::error_code ec;
        // Every file is checked before any indexing, so one missing name fails the command with
        // nothing added. With the error_code form, a file whose existence cannot be determined is
        // also reported as missing.
        if (!fs::exists(fs::path(file), ec)) return Fail("no such file '" + file + "'").code;
        block.droppedPaths.push_back(AbsoluteFolder(file));
    }
    return RunIndexMode(context, box, block);
}

int RunRefresh(const std::vector<std::string>& args, BoxContext& context) {
    if (args.size() != 1) return Usage("wrong arguments for 'refresh'");
    if (int code = context.Open(true)) return code;
    Failure failure{0};
    const int box = Require(context.session(), args[0], &failure);
    if (box < 0) return failure.code;
    // Refresh names no folder and no files; the block carries only the mode.
    IndexRunBlock block;
    block.iMode = kIndexRefresh;
    return RunIndexMode(context, box, block);
}

const BoxCommandRegistration kIndex({"index", 30, "  index NAME FOLDER [--no-recurse]       index the media files under FOLDER into the box\n", RunIndex});
const BoxCommandRegistration kAdd({"add", 40, "  add NAME FILE...                       index the given files into the box\n", RunAdd});
const BoxCommandRegistration kRefresh({"refresh", 50, "  refresh NAME                           drop missing files, re-probe changed ones\n", RunRefresh});

}  // namespace
