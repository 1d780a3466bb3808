// Commands on the boxes themselves: list, new, rename, delete.
#include <cstdio>
#include <string>
#include <vector>

#include "app/format_text.h"
#include "store/sect_info.h"
#include "tools/box_command.h"

namespace {

// Gives a Failure whose code is 0 when the name may be used. Names that are too long or empty are
// refused here because SetSectName would cut a longer name to 255 characters and ignore an empty
// one without saying so, leaving a stored name that differs from the one typed.
Failure CheckNewName(Session& session, std::string_view name) {
    if (name.empty()) return Fail("a box name cannot be empty", kExitUsage);
    // The length is counted in bytes, so a name made of multi-byte characters reaches the limit
    // with fewer than 255 characters.
    if (name.size() > static_cast<std::size_t>(CSectInfo::kMaxNameChars))
        return Fail("a box name holds at most 255 bytes", kExitUsage);
    if (session.FindBox(name) >= 0) return Fail("a media box named '" + std::string(name) + "' already exists");
    return Failure{0};
}

// Opens the store read-only. Lines follow the pane's order, not table positions, and the first
// field printed is the pane line. Each line gives the name, the count of live rows and the size
// summed over every live row (markedOnly 0, so marks do not matter).
int RunList(const std::vector<std::string>& args, BoxContext& context) {
    if (!args.empty()) return Usage("wrong arguments for 'list'");
    if (int code = context.Open(false)) return code;
    Session& session = context.session();
    for (std::size_t line = 0; line < session.pane().size(); ++line) {
        const int box = session.pane()[line];
        const SectHeader* header = session.store().pGetSect(box);
        const int64_t size = session.store().llGetSectSize(box, 0);
        std::printf("%zu\t%s\t%d\t%s\n", line, header->sName, LiveRows(session.store(), box), FormatSize(size).c_str());
    }
    return 0;
}

// The name is checked before iAddSect, so a refused name leaves the table unchanged. iAddSect
// gives -1 for a full table and -2 for no table, and both are reported as a full store. A new box
// is added to the end of the pane.
int RunNew(const std::vector<std::string>& args, BoxContext& context) {
    if (args.size() != 1) return Usage("wrong arguments for 'new'");
    if (int code = context.Open(true)) return code;
    Session& session = context.session();
    const std::string& name = args[0];
    if (Failure f = CheckNewName(session, name); f.code) return f.code;
    const int box = session.store().iAddSect();
    if (box < 0) return Fail("the store already holds " + std::to_string(CSectInfo::kDefaultSects) + " media boxes").code;
    session.store().SetSectName(name.c_str(), box);
    session.pane().push_back(box);
    if (!session.Save(context.lock())) return Fail(CouldNotSave()).code;
    return 0;
}

int RunRename(const std::vector<std::string>& args, BoxContext& context) {
    if (args.size() != 2) return Usage("wrong arguments for 'rename'");
    if (int code = context.Open(true)) return code;
    Session& session = context.session();
    const std::string& name = args[0];
    const std::string& newName = args[1];
    Failure failure{0};
    const int box = Require(session, name, &failure);
    if (box < 0) return failure.code;
    // Renaming to the same name succeeds without a save. It has to return before CheckNewName,
    // which would find this box under that name and refuse it as a duplicate.
    if (newName == name) return 0;
    if (Failure f = CheckNewName(session, newName); f.code) return f.code;
    session.store().SetSectName(newName.c_str(), box);
    if (!session.Save(context.lock())) return Fail(CouldNotSave()).code;
    return 0;
}

int RunDelete(const std::vector<std::string>& args, BoxContext& context) {
    if (args.size() != 1) return Usage("wrong arguments for 'delete'");
    if (int code = context.Open(true)) return code;
    Session& session = context.session();
    Failure failure{0};
    const int box = Require(session, args[0], &failure);
    if (box < 0) return failure.code;
    // As in the box pane: one box always remains.
    if (session.pane().size() <= 1) return Fail("the last media box cannot be deleted").code;
    // The count of freed rows is not needed. Every pane line holding this position is then erased,
    // so no pane line names the freed box.
    session.store().iDeleteSect(box);
    std::erase(session.pane(), box);
    if (!session.Save(context.lock())) return Fail(CouldNotSave()).code;
    return 0;
}

const BoxCommandRegistration kList({"list", 10, "  list                                   the boxes in pane order: order, name, files, size\n", RunList});
const BoxCommandRegistration kNew({"new", 20, "  new NAME                               make an empty box\n", RunNew});
const BoxCommandRegistration kRename({"rename", 90, "  rename NAME NEWNAME                    rename a box\n", RunRename});
const BoxCommandRegistration kDelete({"delete", 100, "  delete NAME                            delete a box (never the last one)\n", RunDelete});

}  // namespace
