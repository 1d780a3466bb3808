// Related files of a media file: files in the same folder whose name is the media file's name up
// to its last point (its base), a point and more, and whose last extension is not a media
// extension, such as movie.smi and movie.en.srt beside movie.avi. They follow the media file when
// it is renamed, copied, moved, deleted or dragged out; a new name replaces the base and keeps the
// rest (movie.en.srt becomes film.en.srt). Names are compared by the platform's file-name rule
// (exactly outside Windows, so Movie.smi is not related to movie.avi there); extensions without
// case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class IUserPrompt;
class ITrash;

enum class RelatedOp : int { kRename = 0, kCopy = 1, kMove = 2, kDelete = 3 };

// True when the extension (without its point) is one of the media extensions, without case.
bool IsMediaExtension(std::string_view extension);

// The path without the extension of its file name (up to the name's last point).
std::string_view PathBase(std::string_view path);

// Full paths of the related files of the media file at `mediaPath`, sorted by name; the media
// file itself is never among them.
std::vector<std::string> FindRelatedFiles(std::string_view mediaPath);

// A related file and the path it takes beside the media file's new path `target`: the base
// replaced, the rest kept.
struct RelatedTarget {
    std::string from;
    std::string to;
};
// The related files of `source` with their paths beside `target` (sorted by name).
std::vector<RelatedTarget> RelatedTargets(std::string_view source, std::string_view target);

// Renames, copies, moves or deletes (into the trash) the related files of `source`; `target` is
// the media file's new path (ignored for delete). Nothing happens when skip is 1, when the source
// is empty, when the target is empty (but for delete), or when source and target differ only in
// their extensions. A failed rename asks whether to go on (prompt; without one the answer is no);
// failed copies, moves and deletes pass silently. A copy or move never replaces a file already at
// the new path (the copy and move run asks the user first and uses RelatedTargets). The number of related files handled.
// `trash` null means the platform's trash.
int ProcessRelatedFiles(std::string_view source, std::string_view target, RelatedOp kind, int skip,
                        IUserPrompt* prompt = nullptr, ITrash* trash = nullptr);
