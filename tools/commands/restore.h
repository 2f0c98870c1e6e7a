// What restore, undo and redo share: a backup's files put back as the record.
#pragma once

#include <filesystem>
#include <string>

#include "store/backups/folder.h"
#include "store/settings.h"
#include "store/store.h"

namespace torvex::cli {

// torvex.ini's settings, or the defaults when it does not load (a dry run only reads).
Settings LoadSettingsQuietly(const std::filesystem::path& dir);

// Writes a backup's files back as one save, after the backup of the record they replace, and
// says what was done (done), how to undo it, and what the backup of the replaced record could
// not keep. Returns the exit status.
int PutBack(const std::filesystem::path& dir, const RecordImage& image, const SaveNote& note,
            const std::string& done);

}  // namespace torvex::cli
